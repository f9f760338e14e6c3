#include "engine/engine.hpp"

#include "common/task.hpp"
#include "common/text.hpp"

namespace skarvell {

std::shared_ptr<Engine> Engine::create(Callback cb, EngineOptions options) {
  return create(std::move(cb), nullptr, options);
}

std::shared_ptr<Engine> Engine::create(Callback cb, Callback received, EngineOptions options) {
  return std::shared_ptr<Engine>(new Engine(std::move(cb), std::move(received), options));
}

Engine::Engine(Callback cb, Callback peer, EngineOptions options)
    : callback(std::move(cb)), received(std::move(peer)), chosenOptions(options) {}

void Engine::emit(std::string_view text) {
  if (callback) callback(text);
}

void Engine::emitReceived(std::string_view text) {
  if (received) received(text);
  else emit(text);
}

void Engine::connect(ConnConfig settings, const ProtocolRow* chosen) {
  // The old session is let go and the new attempt begun in one step, so that
  // nobody sees the engine ended between the two.
  std::shared_ptr<ByteStream> old;
  std::int64_t token = 0;
  {
    std::lock_guard lock(mu);
    token = ++generation;
    old = std::move(connection);
    connection.reset();
    session = SessionState::connecting;
    cfg = settings;
    row = chosen;
    resizesAtAttempt = resizes;
  }
  if (old) old->Close();
  startTask([self = shared_from_this(), token, chosen, settings = std::move(settings)] {
    self->runConnection(token, chosen, settings);
  });
}

void Engine::runConnection(std::int64_t gen, const ProtocolRow* chosen,
                           const ConnConfig& settings) {
  tryConnect(gen, chosen, settings);
  // Every way out of an attempt that attached nothing is a failed attempt.
  std::lock_guard lock(mu);
  if (gen == generation && session == SessionState::connecting) session = SessionState::ended;
}

void Engine::tryConnect(std::int64_t gen, const ProtocolRow* chosen, const ConnConfig& settings) {
  if (chosen == nullptr || chosen->networked) {
    const bool badHost = settings.Host.empty() ||
                         containsAny(settings.Host, std::string_view("\r\n\0", 3));
    if (badHost || settings.Port < 1 || settings.Port > 65535) {
      emit(framed("[Error] Valid hostname and port required."));
      return;
    }
  }
  if (chosen == nullptr) {
    emit(framed("[Error] Unsupported protocol."));
    return;
  }
  chosen->connect(*this, gen, settings);
}

void Engine::disconnect() {
  std::shared_ptr<ByteStream> stream;
  {
    std::lock_guard lock(mu);
    ++generation;
    stream = std::move(connection);
    connection.reset();
    if (session != SessionState::idle) session = SessionState::ended;
  }
  if (stream) stream->Close();
}

bool Engine::attach(std::int64_t gen, std::shared_ptr<ByteStream> s) {
  {
    std::lock_guard lock(mu);
    if (gen != generation) {
      // A refused resource is closed here, under the lock.
      if (s) s->Close();
      return false;
    }
    connection = std::move(s);
    session = SessionState::live;
  }
  // A resize while the attempt was dialling found no stream to tell, and the
  // stream was made with the size the attempt started with: it is told the
  // latest now. Without one, the stream keeps the size it was made with
  // (which a connector may have chosen itself).
  std::lock_guard order(sizeTelling);
  std::optional<CellSize> size;
  {
    std::lock_guard lock(mu);
    if (gen == generation && resizes != resizesAtAttempt) size = paneSize;
  }
  if (size) tellSize(*size);
  return true;
}

bool Engine::active(std::int64_t gen) {
  std::lock_guard lock(mu);
  return gen == generation;
}

void Engine::ended(std::int64_t gen) {
  std::lock_guard lock(mu);
  if (gen == generation && session == SessionState::live) session = SessionState::ended;
}

SessionState Engine::state() {
  std::lock_guard lock(mu);
  return session;
}

Error Engine::send(std::string_view text) {
  const ProtocolRow* current = protocol();
  return current ? current->send(*this, text) : sendToStream(*this, text);
}

Error Engine::sendBreak() {
  const ProtocolRow* current = protocol();
  if (current == nullptr || current->sendBreak == nullptr) return Error("this connection has no break");
  return current->sendBreak(*this);
}

void Engine::resize(int cols, int rows) {
  std::lock_guard order(sizeTelling);
  {
    std::lock_guard lock(mu);
    paneSize = CellSize{cols, rows};
    ++resizes;
  }
  tellSize({cols, rows});
}

void Engine::tellSize(CellSize size) {
  const ProtocolRow* current = protocol();
  if (current) current->resize(*this, size.cols, size.rows);
  else resizeStream(*this, size.cols, size.rows);
}

Error sendToStream(Engine& engine, std::string_view text) {
  if (std::shared_ptr<ByteStream> s = engine.stream()) return s->Write(text).err;
  return Error("not connected");
}

Error breakStream(Engine& engine) {
  if (std::shared_ptr<ByteStream> s = engine.stream()) return s->Break();
  return Error("not connected");
}

void resizeStream(Engine& engine, int cols, int rows) {
  if (std::shared_ptr<ByteStream> s = engine.stream()) s->Resize(cols, rows);
}

std::shared_ptr<ByteStream> Engine::stream() {
  std::lock_guard lock(mu);
  return connection;
}

const ProtocolRow* Engine::protocol() {
  std::lock_guard lock(mu);
  return row;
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
