// From a Windows port to a CUPS device URI, and the share credentials that an SMB printer needs.
#ifndef BRINDLE_PROCESS_PRINTERS_DEVICE_URI_H
#define BRINDLE_PROCESS_PRINTERS_DEVICE_URI_H

#include <optional>
#include <string>

/// Where a printer is attached.
struct Device {
  std::string uri;                   ///< empty for a share, whose credentials are not known yet
  std::optional<std::string> share;  ///< "server/printer" of an SMB printer
  std::string share_port{};          ///< its whole port, which the person is asked about
};

/// The device of a Windows port, by the first test that holds:
///
///   contains                      becomes
///   "http:"                       ipp:... with the text after the first ":"
///   ":" and "C:", "D:", "E:", "F:"  none: it prints to a file on a drive ("FILE:" is one by its "E:")
///   ":"                           lpd://... with every ":" turned into "/" ("LPT1:" is lpd://LPT1/)
///   "//"                          a share
///   "USB001", "LPT1", "LPT2"      parallel:/dev/usb/lp0, parallel:/dev/lp0, parallel:/dev/lp1
///   anything else                 none
///
/// No value: the printer is skipped. Prints the trace lines.
std::optional<Device> device_of_port(const std::string& port);

/// The device's URI; for a share smb://USER:PASSWORD@SHARE, after asking the person for both under the title
/// `label`, with the whole port left in `smburl`. The answers are put in as they were typed. No value when
/// the person declines: the printer is skipped.
std::optional<std::string> uri_of(const Device& device, const std::string& label);

/// The device's URI as people may see it: of a share with asterisks for the password, however long that is.
/// After uri_of, and before forget_credentials.
std::string shown_uri(const Device& device);

/// Asks the person for the credentials of the share in `smburl`, under the title `drivername`, and waits for
/// the answer. It is left in `Username` and `Password`, which are empty when the person declines, and traced
/// in clear. Nothing else shows the password.
void getUsernamePassword(const char* drivername);

/// Overwrites `Username`, `Password` and `uri`, which holds them too.
void forget_credentials(std::string& uri);

/// All of `value` after the first `splitchar`, empty without one, in a new buffer of at least 128 bytes that
/// the caller frees with free().
char* get_string_printer(const char* value, const char* splitchar);

/// A copy of `value` with every ":" turned into "/", in a new buffer of at least 128 bytes that the caller
/// frees with free().
char* get_lpd_uri(const char* value);

#endif
