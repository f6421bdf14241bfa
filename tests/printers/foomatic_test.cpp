#include "process/printers/foomatic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "printers/archive.h"
#include "printers/windows.h"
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
using testing::UnorderedElementsAre;

// On a KDE system; the database knows every printer as the same, the other programs only have to be found.
class Printer : public testing::Test {
 protected:
  Printer() {
    assign(OSName, "Linspire");
    stand_in("foomatic-ppdfile-bd",
             "echo \"Any Id='Any-Printer' Driver='ljet4' CompatibleDrivers='ljet4 '\"");
    stand_in("foomatic-configure");
    stand_in("lpoptions");
  }

  static std::vector<std::string> queue_commands() {
    return commands_of({"foomatic-configure", "lpoptions", "lpadmin"});
  }

  Windows windows;
};

TEST_F(Printer, MakesAQueueOfEveryDescription) {
  add_printer("hp.txt", {{"Port Name", "10.0.0.5:lp"}});
  EXPECT_EQ(0, printer(archive));
  EXPECT_THAT(
      queue_commands(),
      ElementsAre(" foomatic-configure -s cups -p 'Any-Printer' -c 'lpd://10.0.0.5/lp' -n 'HPLaserJet4050' "
                  "-d 'ljet4'"));
}

TEST_F(Printer, SetsTheOptionsAfterTheDefault) {
  add_printer("Default.txt", {{"Orientation", "DMORIENT_LANDSCAPE"}, {"Paper Size", "DMPAPER_A4"}});
  EXPECT_EQ(0, printer(archive));
  EXPECT_THAT(queue_commands(),
              ElementsAre(" foomatic-configure -s cups -p 'Any-Printer' -c 'parallel:/dev/lp0' -n "
                          "'HPLaserJet4050' -d 'ljet4'",
                          "foomatic-configure -s cups -D -n 'HPLaserJet4050'",
                          "lpoptions -p 'HPLaserJet4050' -o landscape",
                          "foomatic-configure -s cups -n 'HPLaserJet4050' -o PageSize=A4"));
}

TEST_F(Printer, SetsLandscapeByItsNumberOnRedFlag) {
  assign(OSName, "RedFlag");
  add_printer("hp.txt", {{"Orientation", "DMORIENT_LANDSCAPE"}});
  printer(archive);
  EXPECT_EQ("lpoptions -p 'HPLaserJet4050' -o orientation-requested=4", queue_commands().back());
}

TEST_F(Printer, TracesItsSteps) {
  add_printer("Default.txt", {{"Driver Name", "HP LaserJet 4050"}, {"Port Name", "USB001"}});
  const std::string said = traces([] { printer(archive); });
  EXPECT_THAT(said, testing::StartsWith("Printer File::/tmp/archive/Printers/Default.txt"
                                        "Printer Port::USB001"
                                        "Printer Name::HP LaserJet 4050"
                                        "Printer Name Wo Spaces::HPLaserJet4050"
                                        "Migrating Local Printer"
                                        "Printer Port::USB001"
                                        "URI::parallel:/dev/usb/lp0"
                                        "Going into find driver"));
  const std::string before = "Options::foomatic-configure -s cups -D -n 'HPLaserJet4050'";
  EXPECT_THAT(said, testing::EndsWith("Id='Any-Printer'\tDriver='ljet4'"
                                      "ID='Any-Printer' \t Driver='ljet4'"
                                      "Printer Name::HPLaserJet4050"
                                      "Properties Read." +
                                      before + before + before + before + before + before));
}

TEST_F(Printer, AsksForTheCredentialsOfAShareAndForgetsThem) {
  windows.sign_in("u", "p");
  add_printer("hp.txt", {{"Port Name", "//server/hp"}});
  const std::string said = traces([] { printer(archive); });
  EXPECT_THAT(queue_commands(), ElementsAre(HasSubstr(" -c 'smb://u:p@server/hp' -n 'HPLaserJet4050' ")));
  EXPECT_THAT(said, HasSubstr("ID='Any-Printer' \t Driver='ljet4'Migrating SMB Printer"
                              "Username::uPassword::pURI::smb://u:********@server/hp"
                              "Printer Name::HPLaserJet4050"));
  EXPECT_THAT(Windows::shown(), ElementsAre("credentials HPLaserJet4050 //server/hp"));
  EXPECT_THAT(Username, Each('\0'));
  EXPECT_THAT(Password, Each('\0'));
}

TEST_F(Printer, ShowsThePasswordOfAShareInNoLog) {
  stand_in("foomatic-configure", "exit 1");
  windows.sign_in("ann", "secret");
  add_printer("Default.txt", {{"Port Name", "//server/hp"}});
  SystemLog log;
  const std::string said = traces([] { printer(archive); });
  const std::string shown =
      " foomatic-configure -s cups -p 'Any-Printer' -c 'smb://ann:********@server/hp' -n ";
  const auto messages = log.messages();
  EXPECT_THAT(messages, Contains(HasSubstr("normal termination, exit status 1, " + shown)));
  EXPECT_THAT(messages, Not(Contains(HasSubstr("secret"))));
  EXPECT_EQ(said.find("secret"), said.rfind("secret")) << said;
  EXPECT_THAT(said, HasSubstr("Password::secretURI::"));
}

TEST_F(Printer, OfACancelledRunIsSkippedWithoutAQuestion) {
  isKilled = 1;
  add_printer("a.txt", {{"Driver Name", "Unknown"}});
  add_printer("b.txt", {{"Port Name", "//server/hp"}});
  add_printer("c.txt", {{"Driver Name Wo Spaces", "Good"}});
  EXPECT_EQ(0, printer(archive));
  EXPECT_THAT(queue_commands(), ElementsAre(HasSubstr(" -n 'Good' ")));
  EXPECT_THAT(Windows::shown(), IsEmpty());
  EXPECT_EQ(std::chrono::seconds(0), Windows::slept());
}

TEST_F(Printer, PassesOverAnUnknownPortAndGoesOn) {
  add_printer("a.txt", {{"Port Name", "LPT3"}});
  add_printer("b.txt", {{"Port Name", "FILE:"}});
  add_printer("c.txt", {{"Driver Name Wo Spaces", "Good"}});
  EXPECT_EQ(0, printer(archive));
  EXPECT_THAT(queue_commands(), ElementsAre(HasSubstr(" -n 'Good' ")));
  EXPECT_THAT(Windows::shown(), IsEmpty());
}

TEST_F(Printer, WithoutADriverGetsNoQueueAndNoQuestionForItsShare) {
  add_printer("a.txt", {{"Driver Name", "Unknown"}, {"Port Name", "//server/hp"}});
  const std::string said = traces([] { printer(archive); });
  EXPECT_THAT(queue_commands(), IsEmpty());
  EXPECT_THAT(said, testing::EndsWith("ID= \t Driver="));
  EXPECT_THAT(Windows::shown(), ElementsAre("driver Unknown"));
}

TEST_F(Printer, IsAskedAboutByItsNameOnWindowsOrItsQueue) {
  add_printer("a.txt",
              {{"Driver Name", "A"}, {"Driver Name Wo Spaces", "QueueA"}, {"Printer Name", "Office"}});
  add_printer("b.txt", {{"Driver Name", "B"}, {"Driver Name Wo Spaces", "QueueB"}, {"Printer Name", ""}});
  EXPECT_EQ(0, printer(archive));
  EXPECT_THAT(Windows::shown(), UnorderedElementsAre("driver A", "driver B"));
  EXPECT_THAT(Windows::named_printers(), UnorderedElementsAre("Office", "QueueB"));
}

TEST_F(Printer, WithoutAnIdOrWithoutADriverGetsNoCommandAtAll) {
  for (const char* line : {"Any Driver='ljet4' CompatibleDrivers='ljet4 '", "Any Id='Any-Printer' "}) {
    stand_in("foomatic-ppdfile-bd", "echo \"" + std::string(line) + "\"");
    add_printer("Default.txt", {{"Orientation", "DMORIENT_LANDSCAPE"}});
    EXPECT_EQ(0, printer(archive));
    EXPECT_THAT(queue_commands(), IsEmpty()) << line;
  }
}

TEST_F(Printer, SkippedNeverGetsTheDriverOfTheOneBefore) {
  for (const char* name : {"a", "b", "c"})
    add_printer(name, {{"Driver Name", name}, {"Driver Name Wo Spaces", name}});
  windows.choose("HP LaserJet Id='HP-LaserJet' Driver='laserjet' Com");
  printer(archive);
  EXPECT_EQ(3u, Windows::shown().size());
  EXPECT_EQ(1u, queue_commands().size());
}

TEST_F(Printer, GetsNoQueueWhenThePersonDeclinesADriver) {
  windows.choose("HP LaserJet Id='HP-LaserJet' Driver='laserjet' Com");
  add_printer("a.txt", {{"Driver Name", "Known to nobody"}});
  windows.decline_driver();
  stand_in("foomatic-ppdfile-bd");
  EXPECT_THAT(traces([] { printer(archive); }),
              testing::EndsWith("Woken up.Selected Driver::Id=\tDriver=ID= \t Driver="));
  EXPECT_THAT(queue_commands(), IsEmpty());
  EXPECT_STREQ("", Id2);
  EXPECT_STREQ("", Driver2);
}

TEST_F(Printer, GetsNoQueueWhenThePersonDeclinesTheCredentials) {
  windows.decline_credentials();
  add_printer("a.txt", {{"Port Name", "//server/hp"}});
  EXPECT_THAT(traces([] { EXPECT_EQ(0, printer(archive)); }), testing::EndsWith("Migrating SMB Printer"));
  EXPECT_THAT(queue_commands(), IsEmpty());
}

TEST_F(Printer, GoesOnAfterADeclinedShare) {
  windows.decline_credentials();
  windows.sign_in("u", "p");
  for (const char* name : {"a", "b"})
    add_printer(name, {{"Port Name", "//server/hp"}, {"Driver Name Wo Spaces", name}});
  printer(archive);
  EXPECT_THAT(queue_commands(), ElementsAre(HasSubstr(" -c 'smb://u:p@server/hp' ")));
  EXPECT_EQ(2u, Windows::shown().size());
}

TEST_F(Printer, GoesOnWithoutItsKeys) {
  write_file("/tmp/archive/Printers/a.txt", "Port Name=LPT1\r\n");
  windows.choose("HP LaserJet Id='HP-LaserJet' Driver='laserjet' Com");
  EXPECT_EQ(0, printer(archive));
  EXPECT_THAT(
      queue_commands(),
      ElementsAre(" foomatic-configure -s cups -p 'HP-LaserJet' -c 'parallel:/dev/lp0' -n '' -d 'laserjet'"));
}

TEST_F(Printer, GivesFreshBuffers) {
  write_file("/tmp/archive/Printers/none", "");
  printer(archive);
  EXPECT_STREQ("", Id);
  EXPECT_STREQ("", Driver);
}

TEST_F(Printer, RefusesAnIdOrDriverThatIsNotOneQuotedWord) {
  for (const char* line : {"X Id=bare Driver='d' ", "X Id='a';touch Driver='d' ", "X Id='a' Driver='d'';x' ",
                           "X Id='a' Driver='No Default Driver' "}) {
    SystemLog log;
    stand_in("foomatic-ppdfile-bd", "cat <<'END'\n" + std::string(line) + "\nEND");
    add_printer("hp.txt");
    forget_commands();
    EXPECT_EQ(0, printer(archive));
    EXPECT_THAT(queue_commands(), IsEmpty()) << line;
    EXPECT_THAT(log.messages(), Contains(HasSubstr("refused,  foomatic-configure -s cups -p "))) << line;
  }
}

TEST_F(Printer, NeverLetsAValueOutOfItsWord) {
  const std::string evil = "x;touch /tmp/owned|touch /tmp/owned&(touch /tmp/owned) <*?~#! y";
  stand_in("foomatic-configure", "printf '%s\\n' \"$@\" >>/tmp/arguments");
  add_printer("Default.txt", {{"Port Name", "host:" + evil}, {"Driver Name Wo Spaces", "Q"}});
  printer(archive);
  EXPECT_FALSE(exists("/tmp/owned"));
  EXPECT_TRUE(same_bytes(
      "-s\ncups\n-p\nAny-Printer\n-c\nlpd://host/" + evil + "\n-n\nQ\n-d\nljet4\n-s\ncups\n-D\n-n\nQ\n",
      read_file("/tmp/arguments")));
}

// foomatic-configure gives both to a shell of its own, between double quotes.
TEST_F(Printer, RefusesNamesAndAddressesThatEndQuotes) {
  for (const char* evil : {"x$(touch /tmp/owned)", "x`touch /tmp/owned`", "x\"", "x'", "x\\"}) {
    SystemLog log;
    add_printer("a.txt", {{"Port Name", std::string("host:") + evil}, {"Driver Name Wo Spaces", "Q"}});
    add_printer("Default.txt", {{"Driver Name Wo Spaces", evil}, {"Paper Size", "DMPAPER_A4"}});
    EXPECT_EQ(0, printer(archive));
    EXPECT_THAT(queue_commands(), IsEmpty()) << evil;
    EXPECT_EQ(4u, log.messages().size()) << evil;
  }
}

TEST_F(Printer, RefusesAQueueNameThatLooksLikeAnOption) {
  add_printer("hp.txt", {{"Driver Name Wo Spaces", "-x"}});
  EXPECT_EQ(0, printer(archive));
  EXPECT_THAT(queue_commands(), IsEmpty());
}

TEST_F(Printer, OfAnArchiveWithoutPrintersIsReported) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, printer("/tmp/none"));
  EXPECT_EQ("Printer:: : No such file or directory\n", testing::internal::GetCapturedStderr());
}

}  // namespace
