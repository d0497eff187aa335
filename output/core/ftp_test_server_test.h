#pragma once
// A loopback FTP server for tests: Debian's pyftpdlib run by Debian's own
// python3 on 127.0.0.1, port chosen by the system, serving a folder read-only
// to anonymous and to the user "stats" with password "secret". It stops itself
// after a bound, when the test's end closes its input, or when killed.
//
// A hostile server besides: a file whose name starts with "endless" never
// ends; the server announces no size for it, except for "endless-small*",
// for which it announces the file's size on disk; a file whose name starts
// with "unsized" is sent whole, its size not announced. The list of a folder
// whose name starts with "endless" never ends either: "endless-line" is one
// line without end, any other such folder names without end. A change into a
// folder holding a file named "markup" is refused with a reply holding markup
// that names a device as a picture.
//
// Every command line the server receives is kept, for Commands().
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kvx::testing {

inline constexpr const char* kFtpServerScript = R"PY(
import logging, os, sys, threading
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, FileProducer
from pyftpdlib.servers import FTPServer
root, lifetime, throttle, hostile = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
commands = open(sys.argv[5], "a", buffering=1)
logging.disable(logging.CRITICAL)
auth = DummyAuthorizer()
auth.add_user("stats", "secret", root, perm="elr")
auth.add_anonymous(root, perm="elr")
class Endless(object):
    def __init__(self, make):
        self.make, self.n = make, 0
    def more(self):
        self.n += 1
        return self.make(self.n)
def names(n):
    return b"".join(b"w%09d.C01\r\n" % (n * 1000 + i) for i in range(1000))
class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        commands.write(repr(line) + "\n")
        return FTPHandler.pre_process_command(self, line, cmd, arg)
    def ftp_RETR(self, file):
        if hostile and os.path.basename(file).startswith("endless"):
            self.push_dtp_data(Endless(lambda n: b"A" * 65536), isproducer=True, cmd="RETR")
            return file
        return FTPHandler.ftp_RETR(self, file)
    def ftp_SIZE(self, path):
        # No size announced, except for "endless-small", which lies; nor for
        # "unsized*", which is sent as it is.
        name = os.path.basename(path)
        if hostile and (name.startswith("unsized") or
                        (name.startswith("endless") and not name.startswith("endless-small"))):
            self.respond("502 SIZE not implemented.")
            return
        return FTPHandler.ftp_SIZE(self, path)
    def ftp_CWD(self, path):
        if hostile and os.path.isfile(os.path.join(path, "markup")):
            self.respond("550 <img src=/dev/zero width=3000 height=3000><h1>" + "Markup " * 20 + "</h1>")
            return
        return FTPHandler.ftp_CWD(self, path)
    def ftp_NLST(self, path):
        name = os.path.basename(path.rstrip("/"))
        if hostile and name.startswith("endless"):
            make = (lambda n: b"x" * 65536) if name == "endless-line" else names
            self.push_dtp_data(Endless(make), isproducer=True, cmd="NLST")
            return path
        return FTPHandler.ftp_NLST(self, path)
Handler.authorizer = auth
Handler.banner = "test server ready"
if throttle > 0:
    class Slow(ThrottledDTPHandler):
        pass
    Slow.write_limit = throttle
    FileProducer.buffer_size = 4096
    Handler.dtp_handler = Slow
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
threading.Timer(lifetime, lambda: os._exit(0)).start()
def watch():
    sys.stdin.read()
    os._exit(0)
threading.Thread(target=watch, daemon=True).start()
server.serve_forever()
)PY";

class FtpTestServer {
public:
    // throttle: bytes per second sent on a transfer, 0 for full speed.
    explicit FtpTestServer(const std::filesystem::path& root, int throttle = 0, int lifetimeSeconds = 60,
                           bool hostile = false) {
        script_ = root.parent_path() / ("ftp_server_" + std::to_string(::getpid()) + ".py");
        log_ = root.parent_path() / ("ftp_commands_" + std::to_string(::getpid()) + ".log");
        { std::ofstream truncate(log_); }
        std::ofstream(script_) << kFtpServerScript;
        int out[2], in[2];
        if (pipe(out) != 0 || pipe(in) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            // The test's own folder may be gone by now; Python needs a live one.
            if (chdir(root.c_str()) != 0) _exit(126);
            const std::string life = std::to_string(lifetimeSeconds), rate = std::to_string(throttle);
            // Debian's interpreter: one found earlier on PATH may not see Debian's modules.
            execl("/usr/bin/python3", "python3", script_.c_str(), root.c_str(), life.c_str(), rate.c_str(),
                  hostile ? "1" : "0", log_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        pollfd p{out[0], POLLIN, 0};
        std::string line;
        char c;
        while (poll(&p, 1, 15000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        port_ = line.empty() ? 0 : std::stoi(line);
    }
    ~FtpTestServer() {
        Stop();
        std::error_code ec;
        std::filesystem::remove(script_, ec);
        std::filesystem::remove(log_, ec);
    }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    int Port() const { return port_; }
    // The command lines received so far, each as Python quotes it (a control
    // character inside a line shows as its escape), one a line.
    std::string Commands() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    // Kills the server at once, connections and all.
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

private:
    std::filesystem::path script_, log_;
    pid_t pid_ = -1;
    int input_ = -1;
    int port_ = 0;
};

// Writes a file of n bytes whose content depends on the name.
inline std::string WriteTestFile(const std::filesystem::path& path, size_t n) {
    std::string data(n, ' ');
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>('A' + (i * 7 + path.filename().string().size()) % 26);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
    return data;
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kvx::testing
