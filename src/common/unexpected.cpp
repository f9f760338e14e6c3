/*
 * Turns the exception being handled into one text for a replaceable reporter, held in an atomic
 * because any thread may report.
 */
#include "common/unexpected.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <new>

namespace skarvell {
namespace {

std::atomic<UnexpectedReporter> reporter{nullptr};

void toStandardError(const std::string& text) noexcept {
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

void setUnexpectedReporter(UnexpectedReporter next) noexcept { reporter.store(next); }

void reportCurrentException(const char* what) noexcept {
  const char* detail = "an unknown error";
  try {
    // Rethrown to learn its type; with no exception being handled, this would end the program.
    throw;
  } catch (const std::exception& e) {
    // The pointer outlives this handler because the caller's catch block still holds the
    // exception.
    detail = e.what();
  } catch (...) {
  }
  UnexpectedReporter report = reporter.load();
  if (report == nullptr) report = toStandardError;
  try {
    report(std::string(what) + ": " + detail);
  } catch (...) {
    // No memory left even for the text: say at least what failed.
    std::fputs(what, stderr);
    std::fputs("\n", stderr);
  }
}

}  // namespace skarvell
