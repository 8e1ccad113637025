// Stands in for a server in the sidecar and supervisor tests. Its behaviour comes from the environment:
//   TEST_PRINT_ENV=NAME[,NAME...]  print "NAME=<value>\n" for each of those variables
//   TEST_PRINT_CWD=1      print "cwd=<working folder>\n"
//   TEST_RAW=text         write text as given ("\r" and "\n" escapes are decoded)
//   TEST_LINES=N          print "line <i>\n" for i = 1..N on stdout
//   TEST_STDERR=text      print text and "\n" on stderr
//   TEST_INVALID_UTF8_AT=i  line i carries the byte 0xFF
//   TEST_LISTEN_AFTER_MS=ms  listen on 127.0.0.1 at the port of "--port=<p>" after ms
//   TEST_IGNORE_TERM=1    ignore SIGTERM
//   TEST_ECHO_STDIN=1     copy stdin to stdout until it closes, then exit
//   TEST_EXIT=code        exit with that code right after the output (otherwise run until killed)
//   TEST_PID_FILE=path    write the process id there first
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

static const char* env(const char* name) { return std::getenv(name); }

int main(int argc, char** argv) {
  if (env("TEST_PID_FILE")) std::ofstream(env("TEST_PID_FILE")) << getpid();
  if (env("TEST_IGNORE_TERM")) signal(SIGTERM, SIG_IGN);
  int port = -1;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--port=", 7) == 0) port = std::atoi(argv[i] + 7);
  for (int i = 1; i < argc; ++i) std::printf("arg=%s\n", argv[i]);
  if (const char* names = env("TEST_PRINT_ENV")) {
    std::string list = names;
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      std::string name = list.substr(start, comma - start);
      std::printf("%s=%s\n", name.c_str(), env(name.c_str()) ? env(name.c_str()) : "");
      start = comma + 1;
    }
  }
  if (env("TEST_PRINT_CWD")) {
    char cwd[4096] = {};
    std::printf("cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  }
  if (const char* raw = env("TEST_RAW")) {
    std::string text;
    for (const char* c = raw; *c; ++c) {
      if (c[0] == '\\' && c[1] == 'r') text += '\r', ++c;
      else if (c[0] == '\\' && c[1] == 'n') text += '\n', ++c;
      else text += *c;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  if (const char* n = env("TEST_LINES")) {
    int bad = env("TEST_INVALID_UTF8_AT") ? std::atoi(env("TEST_INVALID_UTF8_AT")) : -1;
    for (int i = 1; i <= std::atoi(n); ++i) std::printf(i == bad ? "line %d \xff\n" : "line %d\n", i);
  }
  if (const char* text = env("TEST_STDERR")) std::fprintf(stderr, "%s\n", text);
  std::fflush(stdout);
  if (env("TEST_ECHO_STDIN")) {
    char buf[256];
    ssize_t got;
    while ((got = read(0, buf, sizeof buf)) > 0) (void)!write(1, buf, static_cast<size_t>(got));
    return 0;
  }
  if (env("TEST_EXIT")) return std::atoi(env("TEST_EXIT"));
  if (env("TEST_LISTEN_AFTER_MS") && port >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(env("TEST_LISTEN_AFTER_MS"))));
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) return 3;
    for (;;) {
      int c = accept(fd, nullptr, nullptr);
      if (c >= 0) close(c);
    }
  }
  for (;;) pause();
}
