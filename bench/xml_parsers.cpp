// The parser table and the probe that runs one parse in a child process.
#include "bench/xml_parsers.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <signal.h>
#include <sys/wait.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "xml/xml_doc.h"

namespace xmlbench {

namespace {

void Hold(const std::function<void()>& whileHeld) {
  if (whileHeld) whileHeld();
}

// Copies the text and indexes it; values are decoded only when they are read.
ParseOutcome ParseXmlDoc(const std::string& text, const std::function<void()>& whileHeld) {
  CXmlDoc doc;
  ParseOutcome outcome;
  outcome.ok = doc.SetText(text.c_str());
  if (!outcome.ok) outcome.error = doc.GetResult().substr(0, 300);
  Hold(whileHeld);
  return outcome;
}

// Copies the buffer and builds the tree in the copy, decoding references as it goes.
template <unsigned Options>
ParseOutcome ParsePugi(const std::string& text, const std::function<void()>& whileHeld) {
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), Options);
  ParseOutcome outcome{static_cast<bool>(result), {}};
  if (!outcome.ok) {
    outcome.error =
        std::string(result.description()) + " at offset " + std::to_string(result.offset);
  }
  Hold(whileHeld);
  return outcome;
}

// Copies the buffer and builds the tree with pointers into it; decodes when a value is read.
ParseOutcome ParseTinyXml2(const std::string& text, const std::function<void()>& whileHeld) {
  tinyxml2::XMLDocument doc;
  const tinyxml2::XMLError error = doc.Parse(text.data(), text.size());
  ParseOutcome outcome{error == tinyxml2::XML_SUCCESS, {}};
  if (!outcome.ok) outcome.error = doc.ErrorStr();
  Hold(whileHeld);
  return outcome;
}

// Reads from the caller's buffer and copies names and values into its nodes. Errors are
// kept from stderr; the last one is taken from the library.
template <int Options>
ParseOutcome ParseLibXml2(const std::string& text, const std::function<void()>& whileHeld) {
  xmlResetLastError();
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                Options | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  ParseOutcome outcome{doc != nullptr, {}};
  if (!outcome.ok) {
    const xmlError* error = xmlGetLastError();
    outcome.error = error != nullptr && error->message != nullptr ? error->message : "no document";
    while (!outcome.error.empty() && outcome.error.back() == '\n') outcome.error.pop_back();
  }
  Hold(whileHeld);
  xmlFreeDoc(doc);
  return outcome;
}

constexpr Parser kParsers[] = {
    {"CXmlDoc_SetText", ParseXmlDoc},
    {"pugixml_load_buffer", ParsePugi<pugi::parse_default>},
    {"pugixml_load_buffer_minimal", ParsePugi<pugi::parse_minimal>},
    {"tinyxml2_Parse", ParseTinyXml2},
    {"libxml2_xmlReadMemory", ParseLibXml2<0>},
    {"libxml2_xmlReadMemory_huge", ParseLibXml2<XML_PARSE_HUGE>},
};

// Runs in the child: parses, writes the refusal (if any) to `fd` and exits.
[[noreturn]] void ChildParse(const Parser& parser, const std::string& text, int fd,
                             int timeoutSeconds) {
  alarm(static_cast<unsigned>(timeoutSeconds));
  const ParseOutcome outcome = parser.parse(text, nullptr);
  if (!outcome.ok) {
    const std::string message = outcome.error.empty() ? "(no message)" : outcome.error;
    [[maybe_unused]] const ssize_t written = write(fd, message.data(), message.size());
  }
  _exit(outcome.ok ? 0 : 1);
}

}  // namespace

std::span<const Parser> Parsers() {
  return kParsers;
}

const Parser* FindParser(const std::string& name) {
  for (const Parser& parser : kParsers) {
    if (name == parser.name) return &parser;
  }
  return nullptr;
}

std::string ProbeInChild(const Parser& parser, const std::string& text, int timeoutSeconds) {
  int fds[2];
  if (pipe(fds) != 0) return "probe failed: pipe";
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]), close(fds[1]);
    return "probe failed: fork";
  }
  if (child == 0) {
    close(fds[0]);
    ChildParse(parser, text, fds[1], timeoutSeconds);
  }
  close(fds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    message.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (signal == SIGALRM) return "hung: no result within " + std::to_string(timeoutSeconds) + " s";
    return std::string("crashed: ") + strsignal(signal);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return "refused: " + message;
}

}  // namespace xmlbench
