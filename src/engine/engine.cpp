#include "engine/engine.hpp"

#include "common/task.hpp"
#include "common/text.hpp"
#include "ftp/ftp_client.hpp"
#include "ftp/ftp_line_queue.hpp"

namespace skarvell {

std::shared_ptr<Engine> Engine::create(Callback cb, EngineOptions options) {
  return create(std::move(cb), nullptr, options);
}

std::shared_ptr<Engine> Engine::create(Callback cb, Callback received, EngineOptions options) {
  return std::shared_ptr<Engine>(new Engine(std::move(cb), std::move(received), options));
}

Engine::Engine(Callback cb, Callback peer, EngineOptions options)
    : callback(std::move(cb)),
      received(std::move(peer)),
      options_(options),
      ftpLines(std::make_shared<ftpLineQueue>()) {}

void Engine::emit(std::string_view text) {
  if (callback) callback(text);
}

void Engine::emitReceived(std::string_view text) {
  if (received) received(text);
  else emit(text);
}

void Engine::connect(ConnConfig settings) {
  disconnect();
  std::int64_t token = 0;
  {
    std::lock_guard lock(mu);
    token = generation;
    cfg = settings;
  }
  startTask([self = shared_from_this(), token, settings = std::move(settings)] {
    self->runConnection(token, settings);
  });
}

void Engine::runConnection(std::int64_t gen, const ConnConfig& settings) {
  if (settings.Protocol != "Console") {
    const bool badHost = settings.Host.empty() ||
                         containsAny(settings.Host, std::string_view("\r\n\0", 3));
    if (badHost || settings.Port < 1 || settings.Port > 65535) {
      emit(framed("[Error] Valid hostname and port required."));
      return;
    }
  }
  if (settings.Protocol == "FTP") connectFTP(gen, settings);
  else if (settings.Protocol == "SSH") connectSSH(gen, settings);
  else if (settings.Protocol == "Telnet") connectTelnet(gen, settings);
  else if (settings.Protocol == "Console") connectSerial(gen, settings);
  else emit(framed("[Error] Unsupported protocol."));
}

void Engine::disconnect() {
  std::shared_ptr<ByteStream> stream;
  std::shared_ptr<ftpClient> client;
  {
    std::lock_guard lock(mu);
    ++generation;
    stream = std::move(connection);
    client = std::move(ftp);
    connection.reset();
    ftp.reset();
  }
  if (stream) stream->Close();
  if (client) client->close();
}

bool Engine::attach(std::int64_t gen, std::shared_ptr<ByteStream> s,
                    std::shared_ptr<ftpClient> client) {
  std::lock_guard lock(mu);
  if (gen == generation) {
    connection = std::move(s);
    ftp = std::move(client);
    return true;
  }
  // A refused resource is closed here, under the lock.
  if (s) s->Close();
  if (client) client->close();
  return false;
}

bool Engine::active(std::int64_t gen) {
  std::lock_guard lock(mu);
  return gen == generation;
}

Error Engine::send(std::string_view text) {
  std::shared_ptr<ByteStream> s;
  std::shared_ptr<ftpClient> client;
  {
    std::lock_guard lock(mu);
    s = connection;
    client = ftp;
  }
  if (client) return Error("use FTP command input");
  if (s) return s->Write(text).err;
  return Error("not connected");
}

std::shared_ptr<ByteStream> Engine::stream() {
  std::lock_guard lock(mu);
  return connection;
}

std::shared_ptr<ftpClient> Engine::client() {
  std::lock_guard lock(mu);
  return ftp;
}

std::int64_t Engine::currentGeneration() {
  std::lock_guard lock(mu);
  return generation;
}

ConnConfig Engine::settings() {
  std::lock_guard lock(mu);
  return cfg;
}

}  // namespace skarvell
