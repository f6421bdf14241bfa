#include "process/printers/cups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "printers/archive.h"
#include "printers/windows.h"
#include "shell/files.h"
#include "state/state.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/system_log.h"

namespace {

using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// On a "GNome" system; the model list holds one printer, the other programs only have to be found.
class NldPrinter : public testing::Test {
 protected:
  NldPrinter() {
    assign(OSName, "GNome");
    stand_in("lpinfo", "echo 'foomatic:ljet4.ppd HP LaserJet 4050 Foomatic/ljet4 (recommended)'");
    stand_in("lpadmin");
    stand_in("lpoptions");
    stand_in("foomatic-configure");
  }

  static std::vector<std::string> queue_commands() {
    return commands_of({"foomatic-configure", "lpoptions", "lpadmin"});
  }

  Windows windows;
};

TEST_F(NldPrinter, MakesAQueueWithARecommendedModel) {
  add_printer("Default.txt", {{"Orientation", "DMORIENT_LANDSCAPE"}, {"Paper Size", "DMPAPER_ENV_C5"}});
  EXPECT_EQ(0, nldprinter(archive));
  EXPECT_THAT(queue_commands(),
              ElementsAre(" lpadmin -p 'HPLaserJet4050' -E -v 'parallel:/dev/lp0' -m 'foomatic:ljet4.ppd'",
                          "lpadmin -d 'HPLaserJet4050'", "lpoptions -p 'HPLaserJet4050' -o landscape",
                          "foomatic-configure -s cups -n 'HPLaserJet4050' -o PageSize=EnvC5"));
}

TEST_F(NldPrinter, TakesTheUsersChoice) {
  windows.choose("deskjet.ppd.gz");
  add_printer("dj.txt", {{"Driver Name", "HP DeskJet"}, {"Port Name", "http://srv:631/printers/dj"}});
  EXPECT_EQ(0, nldprinter(archive));
  EXPECT_THAT(
      queue_commands(),
      ElementsAre(" lpadmin -p 'HPLaserJet4050' -E -v 'ipp://srv:631/printers/dj' -m 'deskjet.ppd.gz'"));
}

TEST_F(NldPrinter, TracesItsSteps) {
  windows.sign_in("u", "p");
  add_printer("Default.txt", {{"Port Name", "//server/hp"}, {"Duplex", "DMDUP_VERTICAL"}});
  const std::string said = traces([] { nldprinter(archive); });
  EXPECT_THAT(said, testing::StartsWith("Printer File::/tmp/archive/Printers/Default.txt"
                                        "Printer Port:://server/hp"
                                        "Printer Name::HP LaserJet 4050"
                                        "Printer Name Wo Spaces::HPLaserJet4050"
                                        "Going into find driver"));
  const std::string duplex = "Options::lpoptions -p 'HPLaserJet4050' -o Duplex=DuplexNoTumble";
  EXPECT_THAT(said,
              testing::EndsWith("Driver=foomatic:ljet4.ppd"
                                "ID= \t Driver=foomatic:ljet4.ppd"
                                "Migrating SMB Printer"
                                "Username::u"
                                "Password::p"
                                "URI::smb://u:********@server/hp"
                                "Driver::foomatic:ljet4.ppd"
                                "Printer Name::HPLaserJet4050"
                                "Options:: lpadmin -p 'HPLaserJet4050' -E -v 'smb://u:********@server/hp' -m "
                                "'foomatic:ljet4.ppd'"
                                "Properties Read."
                                "Options::lpadmin -d 'HPLaserJet4050'" +
                                duplex + duplex + duplex + duplex + duplex));
  EXPECT_THAT(Username, Each('\0'));
  EXPECT_THAT(Password, Each('\0'));
}

TEST_F(NldPrinter, ShowsThePasswordOfAShareInNoLog) {
  stand_in("lpadmin", "exit 1");
  windows.sign_in("ann", "secret");
  add_printer("a.txt", {{"Port Name", "//server/hp"}});
  SystemLog log;
  const std::string said = traces([] { nldprinter(archive); });
  const std::string shown = " lpadmin -p 'HPLaserJet4050' -E -v 'smb://ann:********@server/hp' -m ";
  const auto messages = log.messages();
  EXPECT_THAT(messages, Contains(HasSubstr("normal termination, exit status 1, " + shown)));
  EXPECT_THAT(messages, Not(Contains(HasSubstr("secret"))));
  // The last command so far, once for itself and once for each group of options.
  std::size_t times = 0;
  for (std::size_t at = 0; (at = said.find("Options::" + shown, at)) != std::string::npos; ++at) ++times;
  EXPECT_EQ(7U, times) << said;
  EXPECT_EQ(said.find("secret"), said.rfind("secret")) << said;
  EXPECT_THAT(queue_commands(), ElementsAre(HasSubstr("'smb://ann:secret@server/hp'")));
}

TEST_F(NldPrinter, SkippedNeverGetsTheModelOfTheOneBefore) {
  for (const char* name : {"a", "b", "c"})
    add_printer(name, {{"Driver Name", name}, {"Driver Name Wo Spaces", name}});
  windows.choose("laserjet.ppd.gz");
  EXPECT_EQ(0, nldprinter(archive));
  EXPECT_EQ(3u, Windows::shown().size());
  EXPECT_THAT(queue_commands(), ElementsAre(HasSubstr("-m 'laserjet.ppd.gz'")));
}

TEST_F(NldPrinter, GetsNoQueueWhenThePersonDeclinesADriver) {
  add_printer("a.txt", {{"Driver Name", "Unknown"}});
  windows.decline_driver();
  EXPECT_THAT(traces([] { nldprinter(archive); }),
              testing::EndsWith("Selected Driver::Driver=ID= \t Driver="));
  EXPECT_THAT(queue_commands(), IsEmpty());
}

TEST_F(NldPrinter, GetsNoQueueWhenThePersonDeclinesTheCredentials) {
  add_printer("a.txt", {{"Port Name", "//server/hp"}});
  windows.decline_credentials();
  EXPECT_THAT(traces([] { nldprinter(archive); }), testing::EndsWith("Migrating SMB Printer"));
  EXPECT_THAT(queue_commands(), IsEmpty());
}

TEST_F(NldPrinter, PassesOverPortsThatLeadNowhere) {
  add_printer("a.txt", {{"Port Name", "COM1"}});
  add_printer("b.txt", {{"Port Name", "C:\\out.prn"}});
  EXPECT_EQ(0, nldprinter(archive));
  EXPECT_THAT(queue_commands(), IsEmpty());
  EXPECT_THAT(commands_of({"lpinfo"}), IsEmpty());
}

TEST_F(NldPrinter, NeverLetsAValueOutOfItsWord) {
  const std::string evil = "x';touch /tmp/owned;'$(touch /tmp/owned)`touch /tmp/owned`\"";
  stand_in("lpadmin", "printf '%s\\n' \"$@\" >>/tmp/arguments");
  windows.choose(evil);
  add_printer("Default.txt",
              {{"Port Name", "host:" + evil}, {"Driver Name", "X"}, {"Driver Name Wo Spaces", evil}});
  nldprinter(archive);
  EXPECT_FALSE(exists("/tmp/owned"));
  EXPECT_TRUE(same_bytes("-p\n" + evil +
                             "\n-E\n-v\nlpd://host/x';touch /tmp/owned;'$(touch /tmp/owned)`touch "
                             "/tmp/owned`\"\n-m\n" +
                             evil + "\n-d\n" + evil + "\n",
                         read_file("/tmp/arguments")));
}

// The home of a profile user; su notes who was to run what.
class NormalPrinter : public testing::Test {
 protected:
  NormalPrinter() {
    isDefaultUser = 0;
    assign(cur_user, "ann");
    stand_in("su", "printf '%s\\n' \"$@\" >>/tmp/su");
  }
};

TEST_F(NormalPrinter, SetsTheDefaultAsTheUser) {
  add_printer("hp.txt");
  EXPECT_EQ(
      "buffer=/home/ann\n"
      "Printer folder is present for normal user"
      "Executed Command::su - ann -c\"lpoptions -d 'Office'\"",
      traces([] { EXPECT_EQ(0, normalprinter(archive)); }));
  EXPECT_THAT(commands_run(),
              ElementsAre("dos2unix /tmp/archive/Printers/hp.txt", "su - ann -c\"lpoptions -d 'Office'\""));
  EXPECT_TRUE(same_bytes("-\nann\n-clpoptions -d 'Office'\n", read_file("/tmp/su")));
}

TEST_F(NormalPrinter, DoesNothingWithoutPrinters) {
  std::filesystem::create_directories(archive);
  EXPECT_EQ("buffer=/home/ann\n", traces([] { EXPECT_EQ(0, normalprinter(archive)); }));
  EXPECT_THAT(commands_run(), IsEmpty());
}

TEST_F(NormalPrinter, LetsTheLastInDirectoryOrderWin) {
  for (const char* name : {"Default.txt", "b.txt", "a.txt"}) add_printer(name, {{"Printer Name", name}});
  const std::vector<std::string> order = list_folder("/tmp/archive/Printers").value();
  normalprinter(archive);
  EXPECT_EQ("su - ann -c\"lpoptions -d '" + order.back() + "'\"", commands_of({"su"}).back());
  EXPECT_EQ(3u, commands_of({"su"}).size());
}

TEST_F(NormalPrinter, PassesOverAFileThatCannotBeOpened) {
  for (const char* name : {"a.txt", "b.txt"}) add_printer(name, {{"Printer Name", name}});
  std::filesystem::create_symlink("/tmp/nowhere", "/tmp/archive/Printers/dangling");
  EXPECT_EQ(0, normalprinter(archive));
  EXPECT_THAT(commands_of({"su"}), testing::UnorderedElementsAre("su - ann -c\"lpoptions -d 'a.txt'\"",
                                                                 "su - ann -c\"lpoptions -d 'b.txt'\""));
}

TEST_F(NormalPrinter, GoesOnWithoutAName) {
  write_file("/tmp/archive/Printers/a.txt", "Port Name=LPT1\r\n");
  EXPECT_EQ(0, normalprinter(archive));
  EXPECT_THAT(commands_of({"su"}), ElementsAre("su - ann -c\"lpoptions -d ''\""));
}

TEST_F(NormalPrinter, LogsNoFailingSu) {
  stand_in("su", "exit 1");
  add_printer("hp.txt");
  SystemLog log;
  normalprinter(archive);
  EXPECT_THAT(log.messages(), IsEmpty());
}

TEST_F(NormalPrinter, KeepsAStrangersNameInBothItsQuotes) {
  stand_in("su", "sh -c \"${3#-c}\"");
  stand_in("lpoptions", "printf '%s\\n' \"$@\" >>/tmp/arguments");
  const std::string evil = "x';touch /tmp/owned;'$(touch /tmp/owned)`touch /tmp/owned`\"\\";
  add_printer("hp.txt", {{"Printer Name", evil}});
  normalprinter(archive);
  EXPECT_FALSE(exists("/tmp/owned"));
  EXPECT_TRUE(same_bytes("-d\n" + evil + "\n", read_file("/tmp/arguments")));
}

TEST_F(NormalPrinter, ReportsAFolderThatIsNone) {
  write_file("/tmp/archive/Printers", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, normalprinter(archive));
  EXPECT_EQ("Printer:: : Not a directory\n", testing::internal::GetCapturedStderr());
}

}  // namespace
