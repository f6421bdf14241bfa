#include "process/printers/device_uri.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>

#include "printers/archive.h"
#include "printers/windows.h"
#include "state/state.h"

namespace {

using testing::Each;
using testing::ElementsAre;

struct Port {
  const char* port;
  const char* uri;
  const char* traces;
};

void PrintTo(const Port& port, std::ostream* out) { *out << port.port; }

class DeviceOfPort : public testing::TestWithParam<Port> {};

TEST_P(DeviceOfPort, IsDecidedByTheFirstTestThatHolds) {
  std::optional<Device> device;
  EXPECT_EQ(GetParam().traces, traces([&] { device = device_of_port(GetParam().port); }));
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ(GetParam().uri, device->uri);
  EXPECT_FALSE(device->share.has_value());
  EXPECT_EQ(GetParam().uri, uri_of(*device, "any"));
}

INSTANTIATE_TEST_SUITE_P(Internet, DeviceOfPort,
                         testing::Values(Port{"http://srv:631/printers/hp", "ipp://srv:631/printers/hp",
                                              "Migrating IPP PrinterURI::ipp://srv:631/printers/hp"},
                                         // Before the drives are looked at.
                                         Port{"http://C:631/p", "ipp://C:631/p",
                                              "Migrating IPP PrinterURI::ipp://C:631/p"},
                                         Port{"IP:http://srv/p", "ipp:http://srv/p",
                                              "Migrating IPP PrinterURI::ipp:http://srv/p"}));

INSTANTIATE_TEST_SUITE_P(
    PrintServer, DeviceOfPort,
    testing::Values(Port{"10.0.0.5:lp", "lpd://10.0.0.5/lp", "URI::lpd://10.0.0.5/lpMigrating LPD Printer"},
                    Port{"host:queue", "lpd://host/queue", "URI::lpd://host/queueMigrating LPD Printer"},
                    Port{"a:b:c", "lpd://a/b/c", "URI::lpd://a/b/cMigrating LPD Printer"},
                    Port{"LPT1:", "lpd://LPT1/", "URI::lpd://LPT1/Migrating LPD Printer"},
                    Port{"USB001:", "lpd://USB001/", "URI::lpd://USB001/Migrating LPD Printer"},
                    Port{"https://srv/p", "lpd://https///srv/p",
                         "URI::lpd://https///srv/pMigrating LPD Printer"}));

INSTANTIATE_TEST_SUITE_P(
    Local, DeviceOfPort,
    testing::Values(
        Port{"USB001", "parallel:/dev/usb/lp0",
             "Migrating Local PrinterPrinter Port::USB001URI::parallel:/dev/usb/lp0"},
        Port{"LPT1", "parallel:/dev/lp0", "Migrating Local PrinterPrinter Port::LPT1URI::parallel:/dev/lp0"},
        Port{"LPT2", "parallel:/dev/lp1", "Migrating Local PrinterPrinter Port::LPT2URI::parallel:/dev/lp1"},
        Port{"LPT10", "parallel:/dev/lp0",
             "Migrating Local PrinterPrinter Port::LPT10URI::parallel:/dev/lp0"},
        Port{"LPT1 USB001", "parallel:/dev/usb/lp0",
             "Migrating Local PrinterPrinter Port::LPT1 USB001"
             "URI::parallel:/dev/usb/lp0"}));

class PortOnADrive : public testing::TestWithParam<const char*> {};

TEST_P(PortOnADrive, IsSkippedWithoutAWord) {
  EXPECT_EQ("", traces([] { EXPECT_FALSE(device_of_port(GetParam()).has_value()); }));
}

INSTANTIATE_TEST_SUITE_P(Ports, PortOnADrive,
                         testing::Values("C:\\\\out.prn", "D:\\x", "E:", "F:\\x", "FILE:", "ABC:queue",
                                         "//server/C:"));

class UnknownPort : public testing::TestWithParam<const char*> {};

TEST_P(UnknownPort, IsSkippedWithAMessage) {
  const std::string port = GetParam();
  EXPECT_EQ("Migrating Local PrinterPrinter Port::" + port + "Skipping the printer",
            traces([&] { EXPECT_FALSE(device_of_port(port).has_value()); }));
}

INSTANTIATE_TEST_SUITE_P(Ports, UnknownPort,
                         testing::Values("LPT3", "COM1", "USB002", "", "nul", "\\\\server\\hp", "lpt1"));

TEST(SharePort, LosesItsSlashesOnceAndTouchesNoQuestion) {
  smburl = "before";
  std::optional<Device> device;
  EXPECT_EQ("", traces([&] { device = device_of_port("//server/hp"); }));
  ASSERT_TRUE(device.has_value());
  EXPECT_EQ("server/hp", device->share);
  EXPECT_STREQ("before", smburl);
}

TEST(SharePort, MayHoldItsSlashesAnywhere) {
  EXPECT_EQ("server//hp", device_of_port("\\\\server//hp").value().share);
}

TEST(ShareUri, AsksForTheCredentials) {
  Windows windows;
  windows.sign_in("u", "p");
  const Device device = device_of_port("//server/hp").value();
  std::optional<std::string> uri;
  EXPECT_EQ("Migrating SMB PrinterUsername::uPassword::pURI::smb://u:********@server/hp",
            traces([&] { uri = uri_of(device, "HPLaserJet"); }));
  EXPECT_EQ("smb://u:p@server/hp", uri);
  EXPECT_STREQ("//server/hp", smburl);
  EXPECT_THAT(Windows::shown(), ElementsAre("credentials HPLaserJet //server/hp"));
}

TEST(ShareUri, ShowsAsManyAsterisksForEveryPassword) {
  Windows windows;
  windows.sign_in("p", "p");
  windows.sign_in("u", "a much longer password");
  for (const char* user : {"p", "u"}) {
    const Device device = device_of_port("//p/p").value();
    uri_of(device, "A");
    EXPECT_EQ(std::string("smb://") + user + ":********@p/p", shown_uri(device));
  }
}

TEST(ShareUri, OfAnotherDeviceIsShownWhole) {
  EXPECT_EQ("lpd://10.0.0.5/lp@x", shown_uri(device_of_port("10.0.0.5:lp@x").value()));
}

TEST(ShareUri, IsAskedForAgainForEveryPrinter) {
  Windows windows;
  windows.sign_in("ann", "one");
  windows.sign_in("bob", "two");
  EXPECT_EQ("smb://ann:one@s/a", uri_of(device_of_port("//s/a").value(), "A"));
  EXPECT_EQ("smb://bob:two@s/b", uri_of(device_of_port("//s/b").value(), "B"));
  EXPECT_THAT(Windows::shown(), ElementsAre("credentials A //s/a", "credentials B //s/b"));
}

TEST(ShareUri, OfAShareWithoutANameIsAskedForToo) {
  Windows windows;
  windows.sign_in("u", "p");
  EXPECT_EQ("smb://u:p@", uri_of(device_of_port("//").value(), "A"));
  EXPECT_THAT(Windows::shown(), ElementsAre("credentials A //"));
}

TEST(ShareUri, IsNoneWhenThePersonDeclines) {
  Windows windows;
  windows.decline_credentials();
  assign(Username, "before");
  assign(Password, "before");
  const Device device = device_of_port("//server/hp").value();
  std::optional<std::string> uri = "before";
  EXPECT_EQ("Migrating SMB Printer", traces([&] { uri = uri_of(device, "HPLaserJet"); }));
  EXPECT_FALSE(uri.has_value());
  EXPECT_THAT(Username, Each('\0'));
  EXPECT_THAT(Password, Each('\0'));
}

TEST(Credentials, AreNotTracedWhenThePersonDeclines) {
  Windows windows;
  windows.decline_credentials();
  EXPECT_EQ("", traces([] { getUsernamePassword("HPLaserJet"); }));
}

TEST(Credentials, AreWaitedForInWholeSeconds) {
  Windows windows;
  windows.sign_in("u", "p");
  isWindowSmbUsernamePasswordOpen = 0;
  smburl = "//server/hp";
  getUsernamePassword("HPLaserJet");
  EXPECT_EQ(0, isWindowSmbUsernamePasswordOpen);
  EXPECT_STREQ("HPLaserJet", displaylabel);
  EXPECT_STREQ("u", Username);
  EXPECT_STREQ("p", Password);
  EXPECT_GE(Windows::slept(), std::chrono::seconds(2));
}

TEST(Credentials, AreWipedToTheLastByte) {
  std::fill(std::begin(Username), std::end(Username), 'u');
  std::fill(std::begin(Password), std::end(Password), 'p');
  std::string uri = "smb://u:p@server/hp";
  const std::size_t size = uri.size();
  forget_credentials(uri);
  EXPECT_EQ(std::string(size, '\0'), std::string(uri.data(), size));  // its memory, which stays
  EXPECT_THAT(Username, Each('\0'));
  EXPECT_THAT(Password, Each('\0'));
  EXPECT_EQ("", uri);
}

using Text = std::unique_ptr<char, decltype(&std::free)>;

TEST(GetStringPrinter, TakesAllAfterTheFirstOccurrence) {
  EXPECT_STREQ("//host:631/p", Text(get_string_printer("http://host:631/p", ":"), std::free).get());
  EXPECT_STREQ("", Text(get_string_printer("http:", ":"), std::free).get());
  EXPECT_STREQ("c", Text(get_string_printer("a=>c", "=>"), std::free).get());
}

TEST(GetStringPrinter, IsEmptyWithoutAnOccurrence) {
  EXPECT_STREQ("", Text(get_string_printer("LPT1", ":"), std::free).get());
}

TEST(GetStringPrinter, HoldsLongValues) {
  for (std::size_t size = 100; size < 600; ++size) {
    const std::string rest(size, 'x');
    EXPECT_EQ(rest, Text(get_string_printer((":" + rest).c_str(), ":"), std::free).get());
  }
}

// Callers may write into it.
TEST(GetStringPrinter, GivesRoomFor128Bytes) {
  EXPECT_LE(128u, malloc_usable_size(Text(get_string_printer("LPT1", ":"), std::free).get()));
  EXPECT_LE(128u, malloc_usable_size(Text(get_lpd_uri(""), std::free).get()));
}

TEST(GetLpdUri, TurnsColonsIntoSlashes) {
  EXPECT_STREQ("host/queue", Text(get_lpd_uri("host:queue"), std::free).get());
  EXPECT_STREQ("a/b//", Text(get_lpd_uri("a:b::"), std::free).get());
  EXPECT_STREQ("plain", Text(get_lpd_uri("plain"), std::free).get());
  EXPECT_STREQ("", Text(get_lpd_uri(""), std::free).get());
}

}  // namespace
