/*
 * Parses XML from a file or from memory with libxml2, then finds elements by name paths and reads
 * their attributes and text. Load reads the bytes and, like Parse, passes them to ParseWithName.
 * That function initializes libxml2 once per process, holds an ErrorCapture for the length of the
 * parse to keep the first error message, and returns a document only if it is well-formed and has
 * a root element. XmlDocument owns that tree and frees it on destruction or move assignment. The
 * node pointers returned by Root, Find, FindAll and the free helpers point into the tree, so they
 * are valid only while their XmlDocument lives.
 */
#include "core/xml_reader.h"

#include <climits>
#include <mutex>

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include "core/read_file.h"
#include "core/text.h"

namespace kestrion {
namespace {

// Entities are kept as references (no XML_PARSE_NOENT) and no external DTD is
// read (no XML_PARSE_DTDLOAD), so no file or URL named in a document is ever
// opened; XML_PARSE_NONET refuses the network outright.
constexpr int kParseOptions = XML_PARSE_NONET;

// Collects the parser's messages instead of letting libxml2 print them.
// libxml2 keeps its error handlers per thread, so setting and restoring them
// around one parse affects no other thread.
class ErrorCapture {
 public:
  // Saves the thread's current structured and generic handlers, with their contexts, before
  // installing this object's handlers, so the destructor can put back exactly what was there.
  ErrorCapture()
      : old_structured_(xmlStructuredError),
        old_structured_context_(xmlStructuredErrorContext),
        old_generic_(xmlGenericError),
        old_generic_context_(xmlGenericErrorContext) {
    // Both handlers get this object as their context; OnError casts it back from the void pointer.
    xmlSetStructuredErrorFunc(this, &ErrorCapture::OnError);
    // The generic handler does nothing, so unstructured messages are dropped instead of printed.
    xmlSetGenericErrorFunc(this, &ErrorCapture::OnGeneric);
  }
  // The capture is a local in ParseWithName, so the old handlers come back on every return path.
  ~ErrorCapture() {
    xmlSetStructuredErrorFunc(old_structured_context_, old_structured_);
    xmlSetGenericErrorFunc(old_generic_context_, old_generic_);
  }
  // libxml2 holds this object's address as handler context, and the destructor of a copy would
  // restore the handlers a second time.
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  // The first error, "line N: message".
  const std::string& first_error() const { return first_error_; }

 private:
  static void OnError(void* self, xmlErrorPtr error) {
    auto* capture = static_cast<ErrorCapture*>(self);
    if (error == nullptr || error->level < XML_ERR_ERROR || !capture->first_error_.empty()) return;
    std::string message(Trim(error->message ? error->message : "unknown error"));
    if (error->line > 0) message = "line " + std::to_string(error->line) + ": " + message;
    capture->first_error_ = std::move(message);
  }
  // Matches the variadic xmlGenericErrorFunc signature and discards the message.
  static void OnGeneric(void*, const char*, ...) {}

  xmlStructuredErrorFunc old_structured_;
  void* old_structured_context_;
  xmlGenericErrorFunc old_generic_;
  void* old_generic_context_;
  std::string first_error_;
};

// call_once runs xmlInitParser exactly once, even when the first parses start on several threads
// at the same moment.
void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Names are compared with EqualsNoCase. A null node or a node without a name never matches.
bool NameIs(XmlNodePtr node, std::string_view name) {
  return node != nullptr && node->name != nullptr &&
         EqualsNoCase(reinterpret_cast<const char*>(node->name), name);
}

// The steps of "/a/b/c"; empty when the path is empty or has an empty step.
std::vector<std::string_view> PathSteps(std::string_view path) {
  // Only one leading slash is dropped, so "/a/b" and "a/b" give the same steps. "/a//b" yields "a"
  // and then an empty step, so the result is empty; "a/" ends in an empty step and "/" leaves
  // nothing, so both are empty too.
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::vector<std::string_view> steps;
  if (path.empty()) return steps;
  while (true) {
    const size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    if (step.empty()) return {};
    steps.push_back(step);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return steps;
}

// First element under node matching steps[index..], depth first.
XmlNodePtr FindFrom(XmlNodePtr node, const std::vector<std::string_view>& steps, size_t index) {
  // Once every step has matched, node itself is the hit. If the first child with the right name
  // lacks the rest of the path, later siblings with that name are tried: for steps a,b,c and
  // <a><b/><b><c/></b></a>, the c under the second b is returned.
  if (index == steps.size()) return node;
  for (XmlNodePtr child = node->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || !NameIs(child, steps[index])) continue;
    if (XmlNodePtr hit = FindFrom(child, steps, index + 1)) return hit;
  }
  return nullptr;
}

// Copies a string allocated by libxml2 and releases it with xmlFree. A null pointer gives an empty
// string, so a missing value looks the same as an empty one.
std::string TakeXmlString(xmlChar* text) {
  if (text == nullptr) return {};
  std::string out(reinterpret_cast<const char*>(text));
  xmlFree(text);
  return out;
}

// The parsed document, or null with the reason in error.
_xmlDoc* ParseWithName(std::string_view bytes, const char* url, std::string* error) {
  InitLibxml();
  // xmlCtxtReadMemory takes an int length, so inputs larger than INT_MAX are refused before the
  // cast.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    if (error != nullptr) *error = "document too large";
    return nullptr;
  }
  // Must be constructed before the parse starts so that every message the parse produces reaches
  // the capture.
  ErrorCapture capture;
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (context == nullptr) {
    if (error != nullptr) *error = "out of memory";
    return nullptr;
  }
  // url is null for in-memory parses; Load passes the file path. A null encoding lets the parser
  // detect the encoding from the document itself.
  xmlDocPtr doc = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), url,
                                    nullptr, kParseOptions);
  // A document that is not well-formed may still come back (recovery); refuse it.
  if (doc != nullptr && !context->wellFormed) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  // The reason is the first captured error if there is one, otherwise a generic text that
  // separates a failed parse from a document with no root.
  if (doc == nullptr || xmlDocGetRootElement(doc) == nullptr) {
    if (error != nullptr) {
      *error = capture.first_error();
      if (error->empty()) *error = doc == nullptr ? "not a well-formed document" : "no root element";
    }
    // On failure both the document and the context are freed; on success only the context is
    // freed, and the caller owns the document.
    if (doc != nullptr) xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    return nullptr;
  }
  xmlFreeParserCtxt(context);
  return doc;
}

}  // namespace

// A moved-from object holds null and frees nothing.
XmlDocument::~XmlDocument() {
  if (doc_ != nullptr) xmlFreeDoc(doc_);
}

// Nulls the source so only one object ever frees the tree.
XmlDocument::XmlDocument(XmlDocument&& other) noexcept : doc_(other.doc_) { other.doc_ = nullptr; }

// The self-check stops the object from freeing the document it is about to keep.
XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
  if (this != &other) {
    if (doc_ != nullptr) xmlFreeDoc(doc_);
    doc_ = other.doc_;
    other.doc_ = nullptr;
  }
  return *this;
}

// read_failed is true only when reading the file failed, with error set from the saved errno. It
// stays false when the parse failed, with error set from the parser.
std::optional<XmlDocument> XmlDocument::Load(const std::filesystem::path& path, std::string* error,
                                             bool* read_failed) {
  if (read_failed != nullptr) *read_failed = false;
  std::string bytes;
  const FileReadResult read = ReadFileBytes(path, bytes);
  if (!read.ok) {
    if (error != nullptr) *error = SystemErrorText(read.error_number);
    if (read_failed != nullptr) *read_failed = true;
    return std::nullopt;
  }
  // The file path is passed as the document's name for libxml2.
  _xmlDoc* doc = ParseWithName(bytes, path.c_str(), error);
  if (doc == nullptr) return std::nullopt;
  XmlDocument document;
  document.doc_ = doc;
  return document;
}

std::optional<XmlDocument> XmlDocument::Parse(std::string_view bytes, std::string* error) {
  _xmlDoc* doc = ParseWithName(bytes, nullptr, error);
  if (doc == nullptr) return std::nullopt;
  XmlDocument document;
  document.doc_ = doc;
  return document;
}

// Null on a moved-from document.
XmlNodePtr XmlDocument::Root() const { return doc_ != nullptr ? xmlDocGetRootElement(doc_) : nullptr; }

// The first step must name the root itself, and the search continues from there with backtracking.
// "/cfg/st/port" returns the first port under any st, not only under the first st.
XmlNodePtr XmlDocument::Find(std::string_view absolute_path) const {
  const std::vector<std::string_view> steps = PathSteps(absolute_path);
  XmlNodePtr root = Root();
  if (steps.empty() || !NameIs(root, steps[0])) return nullptr;
  return FindFrom(root, steps, 1);
}

// Unlike Find, keeps every match at each depth, one level at a time, and stops as soon as a level
// is empty.
std::vector<XmlNodePtr> XmlDocument::FindAll(std::string_view absolute_path) const {
  const std::vector<std::string_view> steps = PathSteps(absolute_path);
  XmlNodePtr root = Root();
  if (steps.empty() || !NameIs(root, steps[0])) return {};
  // Every step keeps the matches in document order: the parents are in order and
  // their subtrees do not overlap.
  std::vector<XmlNodePtr> level{root};
  for (size_t i = 1; i < steps.size() && !level.empty(); ++i) {
    std::vector<XmlNodePtr> next;
    for (XmlNodePtr parent : level) {
      for (XmlNodePtr child : ChildrenNamed(parent, steps[i])) next.push_back(child);
    }
    level = std::move(next);
  }
  return level;
}

// Returns the name as stored, in its original case; null gives an empty string.
std::string ElementName(XmlNodePtr element) {
  if (element == nullptr || element->name == nullptr) return {};
  return reinterpret_cast<const char*>(element->name);
}

// Keeps element children only, so text, comment and other nodes are skipped.
std::vector<XmlNodePtr> ElementChildren(XmlNodePtr node) {
  std::vector<XmlNodePtr> children;
  if (node == nullptr) return children;
  for (XmlNodePtr child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) children.push_back(child);
  }
  return children;
}

// Looks only at direct children, never at deeper descendants.
XmlNodePtr FirstChildNamed(XmlNodePtr node, std::string_view name) {
  if (node == nullptr) return nullptr;
  for (XmlNodePtr child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && NameIs(child, name)) return child;
  }
  return nullptr;
}

std::vector<XmlNodePtr> ChildrenNamed(XmlNodePtr node, std::string_view name) {
  std::vector<XmlNodePtr> children;
  if (node == nullptr) return children;
  for (XmlNodePtr child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && NameIs(child, name)) children.push_back(child);
  }
  return children;
}

// Returns the value of the first attribute whose name matches. nullopt means the attribute is
// absent, so it differs from an empty value; non-element nodes always give nullopt.
std::optional<std::string> Attribute(XmlNodePtr element, std::string_view name) {
  if (element == nullptr || element->type != XML_ELEMENT_NODE) return std::nullopt;
  for (xmlAttrPtr attribute = element->properties; attribute != nullptr;
       attribute = attribute->next) {
    if (attribute->name != nullptr &&
        EqualsNoCase(reinterpret_cast<const char*>(attribute->name), name)) {
      return TakeXmlString(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute)));
    }
  }
  return std::nullopt;
}

// xmlNodeGetContent on an element joins the text of all its descendants.
std::string TextContent(XmlNodePtr element) {
  if (element == nullptr) return {};
  return TakeXmlString(xmlNodeGetContent(element));
}

}  // namespace kestrion
