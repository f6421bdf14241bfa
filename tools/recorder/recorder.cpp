// Stands in the place of /bin/sh in a preview: runs the real shell with the same arguments and, when the
// wizard started it, notes the command. Called as `brindle-shell-recorder --note-call NAME [WORD...]` it only
// notes that call of a program; the stand-ins do so.
//
// The wizard runs everything through system(3), so its commands arrive here as `sh -c TEXT` exactly as the
// shell gets them. One row each is appended, in the order of the starts, to the files of the folder
// BRINDLE_RECORD_FOLDER (/run/brindle/record), written as tools/tables.py reads it:
//
//   started    NUMBER, THREAD, TEXT     the moment the command starts
//   ended      NUMBER, STATUS           the exit status, or "signal N"
//   programs   NAME, WORD...            a call that was noted
//
// The password of a share is noted as asterisks.
//
// THREAD is the name of the wizard's thread that started it. A command that never ends has no row in `ended`.
//
// Statically linked: it has to run in any view, whatever a migration does to the libraries there.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "keep/cell.h"

namespace {

constexpr const char* real_shell = "/bin/dash";
constexpr const char* default_folder = "/run/brindle/record";
constexpr const char* recorded_program = "brindle-wizard";

std::string read_all(const std::string& path) {
  std::string text;
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return text;
  char bytes[4096];
  for (ssize_t size = read(file, bytes, sizeof bytes); size > 0; size = read(file, bytes, sizeof bytes))
    text.append(bytes, static_cast<std::size_t>(size));
  close(file);
  return text;
}

std::string without_line_end(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// ---- Who started this shell --------------------------------------------------------------------------

// The program's file name; its process name would be cut and may be changed.
std::string program_of(pid_t process) {
  char path[4096];
  const std::string link = "/proc/" + std::to_string(process) + "/exe";
  const ssize_t size = readlink(link.c_str(), path, sizeof path);
  std::string name = size < 0 ? std::string() : std::string(path, static_cast<std::size_t>(size));
  if (name.empty()) name = without_line_end(read_all("/proc/" + std::to_string(process) + "/comm"));
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool lists_child(const std::string& task, pid_t child) {
  const std::string children = " " + read_all(task + "/children");
  return children.find(" " + std::to_string(child) + " ") != std::string::npos;
}

std::string thread_name(const std::string& task, const std::string& id, pid_t process) {
  if (id == std::to_string(process)) return "main";
  const std::string name = without_line_end(read_all(task + "/comm"));
  return name.empty() || name == recorded_program ? "thread" : name;
}

// Each thread has a list of the children it made.
std::string starting_thread(pid_t process, pid_t child) {
  const std::string folder = "/proc/" + std::to_string(process) + "/task";
  DIR* tasks = opendir(folder.c_str());
  if (tasks == nullptr) return "unknown";
  std::string name = "unknown";
  for (const dirent* entry = readdir(tasks); entry != nullptr; entry = readdir(tasks)) {
    const std::string task = folder + "/" + entry->d_name;
    if (entry->d_name[0] != '.' && lists_child(task, child)) name = thread_name(task, entry->d_name, process);
  }
  closedir(tasks);
  return name;
}

// ---- The record --------------------------------------------------------------------------------------

// The address of a share is smb://USER:PASSWORD@SHARE. What is typed may hold any of its marks, so all up to
// the last "@" goes.
std::string without_password(std::string text) {
  const std::size_t address = text.find("smb://");
  const std::size_t colon = address == std::string::npos ? address : text.find(':', address + 6);
  const std::size_t end = text.rfind('@');
  if (colon != std::string::npos && end != std::string::npos && end > colon)
    text.replace(colon + 1, end - colon - 1, "********");
  return text;
}

std::string row_of(const std::vector<std::string>& cells) {
  std::string row;
  for (const std::string& cell : cells) row += keep::escaped(without_password(cell)) + "\t";
  row.back() = '\n';  // a row has at least one cell
  return row;
}

std::string record_folder() {
  const char* folder = std::getenv("BRINDLE_RECORD_FOLDER");
  return folder == nullptr ? default_folder : folder;
}

long count_rows(int file) {
  long rows = 0;
  char bytes[65536];
  lseek(file, 0, SEEK_SET);
  for (ssize_t size = read(file, bytes, sizeof bytes); size > 0; size = read(file, bytes, sizeof bytes))
    for (ssize_t i = 0; i < size; ++i) rows += bytes[i] == '\n' ? 1 : 0;
  return rows;
}

/// One file of the record, locked: two threads or programs may note something at the same moment. When the
/// file cannot be opened nothing is noted.
class Record {
 public:
  explicit Record(const char* name)
      : file_(open((record_folder() + "/" + name).c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666)) {
    if (file_ >= 0) flock(file_, LOCK_EX);
  }
  ~Record() {
    if (file_ >= 0) close(file_);
  }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  bool is_open() const { return file_ >= 0; }
  long rows() const { return count_rows(file_); }
  bool append(const std::vector<std::string>& cells) const {
    if (!is_open()) return false;
    const std::string row = row_of(cells);
    const bool whole = write(file_, row.data(), row.size()) == static_cast<ssize_t>(row.size());
    if (!whole) std::perror("brindle-shell-recorder");
    return whole;
  }

 private:
  int file_;
};

// Returns the command's number, 0 when nothing could be noted.
long note_start(const std::string& thread, const std::string& text) {
  const Record record("started");
  if (!record.is_open()) return 0;
  const long number = record.rows() + 1;
  record.append({std::to_string(number), thread, text});
  return number;
}

void note_end(long number, int status) {
  const std::string how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                              : std::to_string(WEXITSTATUS(status));
  Record("ended").append({std::to_string(number), how});
}

bool note_call(char** words, int count) { return Record("programs").append({words, words + count}); }

// ---- Running the real shell --------------------------------------------------------------------------

[[noreturn]] void become_shell(char** words) {
  execv(real_shell, words);
  std::perror(real_shell);
  _exit(127);
}

pid_t shell_process = 0;

void pass_on(int signal) {
  if (shell_process > 0) kill(shell_process, signal);
}

void pass_signals_on() {
  for (const int signal : {SIGHUP, SIGTERM}) std::signal(signal, pass_on);
  // The terminal sends these to the shell as well.
  for (const int signal : {SIGINT, SIGQUIT}) std::signal(signal, SIG_IGN);
}

[[noreturn]] void end_like(int status) {
  if (WIFSIGNALED(status)) {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);  // the shell has left one already, if any
    std::signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

[[noreturn]] void run_recorded(char** words, const std::string& text) {
  const pid_t parent = getppid();
  const long number = note_start(starting_thread(parent, getpid()), text);
  shell_process = fork();
  if (shell_process < 0) become_shell(words);
  if (shell_process == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    become_shell(words);
  }
  pass_signals_on();
  int status = 0;
  while (waitpid(shell_process, &status, 0) < 0 && errno == EINTR) {
  }
  if (number != 0) note_end(number, status);
  end_like(status);
}

// The text of `sh -c TEXT` or `sh -c -- TEXT`; null for every other call.
const char* command_text(int count, char** words) {
  if (count < 3 || std::strcmp(words[1], "-c") != 0) return nullptr;
  const bool dashes = std::strcmp(words[2], "--") == 0;
  if (dashes && count < 4) return nullptr;
  return words[dashes ? 3 : 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--note-call") == 0) return note_call(argv + 2, argc - 2) ? 0 : 1;
  const char* text = command_text(argc, argv);
  if (text == nullptr || program_of(getppid()) != recorded_program) become_shell(argv);
  run_recorded(argv, text);
}
