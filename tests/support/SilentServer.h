// A print server that takes connections and never answers: a socket on the
// loopback that listens and accepts nothing (the system completes the
// connections), with libcups pointed at it for the scope.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cups/cups.h>

#include <QByteArray>

#include "TestSupport.h"

class TSilentServer {
 public:
  TSilentServer() {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
        listen(FSocket, 64) != 0 ||
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return;
    FAddress = "127.0.0.1:" + QByteArray::number(ntohs(a.sin_port));
    FScope = std::make_unique<TScopedEnvironment>("CUPS_SERVER", FAddress);
    cupsSetServer(nullptr);  // libcups reads CUPS_SERVER again
  }
  ~TSilentServer() {
    FScope.reset();
    cupsSetServer(nullptr);
    if (FSocket >= 0) close(FSocket);
  }
  TSilentServer(const TSilentServer&) = delete;
  TSilentServer& operator=(const TSilentServer&) = delete;
  bool Listening() const { return !FAddress.isEmpty(); }
  QByteArray Address() const { return FAddress; }

 private:
  int FSocket = -1;
  QByteArray FAddress;
  std::unique_ptr<TScopedEnvironment> FScope;
};
