// A TCP port on the loopback interface that takes every connection made to it,
// counts it and closes it at once, on a thread of its own; for tests that show that
// nothing is fetched over the network.
#ifndef TESTS_LOOPBACKLISTENER_H_
#define TESTS_LOOPBACKLISTENER_H_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace testsupport {

class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd_, 8) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length)) {
      throw std::runtime_error("no loopback listener");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackListener() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // "127.0.0.1:<port>"
  std::string Authority() const { return "127.0.0.1:" + std::to_string(port_); }
  // The connections made so far, those still waiting to be taken included.
  int Connections() {
    TakeWaiting();
    return connections_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd listening = {fd_, POLLIN, 0};
      if (poll(&listening, 1, 20) > 0) TakeWaiting();
    }
  }
  void TakeWaiting() {
    for (int connection; (connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      ++connections_;
      close(connection);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace testsupport

#endif  // TESTS_LOOPBACKLISTENER_H_
