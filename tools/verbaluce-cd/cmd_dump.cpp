// verbaluce-cd dump FILE: prints the object of an object stream file as one JSON document.
#include <cstdio>
#include <exception>
#include <string>

#include "base/codepage.h"
#include "base/native_file.h"
#include "commands.h"
#include "output_text.h"
#include "objstream/ObjStream.h"
#include "objstream/containers.h"

namespace {

void AppendHex4(std::string& out, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", value & 0xFFFF);
  out += text;
}

// A UTF-8 string as a JSON string body. Every control character is escaped, DEL and the C1
// controls (U+0080 to U+009F, which a terminal may act on) as well, so that the document shows on
// a terminal as it is.
void AppendEscapedUtf8(std::string& out, std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char ch = utf8[i];
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      AppendHex4(out, static_cast<unsigned char>(utf8[++i]));  // U+0080 to U+009F
      continue;
    }
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) AppendHex4(out, byte);
        else out += ch;
    }
  }
}

// The text is converted before it is escaped, because the escaper looks for UTF-8 byte pairs and
// would misread bytes of the narrow code page.
void AppendNarrow(std::string& out, std::string_view narrow) {
  out += '"';
  AppendEscapedUtf8(out, NarrowToUtf8(narrow));
  out += '"';
}

// UTF-16 as a JSON string: surrogate pairs become their character in UTF-8, a lone surrogate
// the escape of its code unit.
void AppendWide(std::string& out, std::u16string_view wide) {
  out += '"';
  std::size_t runStart = 0;
  auto flush = [&](std::size_t end) {
    if (end > runStart) AppendEscapedUtf8(out, WideToUtf8(wide.substr(runStart, end - runStart)));
  };
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t unit = wide[i];
    // The pair test has to come before the lone test below, which would match the high half of a
    // pair too. A high surrogate in the last position has no partner and falls through as a lone
    // one.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      ++i;  // a pair, converted with its run
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      flush(i);
      AppendHex4(out, unit);
      runStart = i + 1;
    }
  }
  flush(wide.size());
  out += '"';
}

void AppendObject(std::string& out, const TObject* object);

// Each value is wrapped in an object whose one key names its kind, so an integer 65 and a char 65
// stay apart as {"integer":65} and {"char":65}. An object atom goes back through AppendObject,
// which prints nested containers in place.
void AppendAtom(std::string& out, const Atom& atom) {
  switch (atom.Kind()) {
    case AtomKind::Integer: out += "{\"integer\":" + std::to_string(atom.AsInteger()) + "}"; return;
    case AtomKind::Boolean: out += atom.AsBoolean() ? "{\"boolean\":true}" : "{\"boolean\":false}"; return;
    case AtomKind::Char: out += "{\"char\":" + std::to_string(atom.AsChar()) + "}"; return;
    case AtomKind::Extended: {
      out += "{\"extended\":\"";
      // The bytes are printed as they come, two digits each, without a conversion to a number that
      // could lose precision.
      for (const std::uint8_t byte : atom.AsExtended()) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", byte);
        out += hex;
      }
      out += "\"}";
      return;
    }
    case AtomKind::ShortString:
      out += "{\"shortstring\":";
      AppendNarrow(out, atom.AsShortString());
      out += "}";
      return;
    case AtomKind::PChar:
      out += "{\"pchar\":";
      AppendNarrow(out, atom.AsPChar());
      out += "}";
      return;
    case AtomKind::Object:
      out += "{\"object\":";
      AppendObject(out, atom.AsObject());
      out += "}";
      return;
    case AtomKind::WideChar: out += "{\"widechar\":" + std::to_string(atom.AsWideChar()) + "}"; return;
    case AtomKind::String:
      out += "{\"string\":";
      AppendNarrow(out, atom.StringView());
      out += "}";
      return;
    case AtomKind::Currency: out += "{\"currency\":" + std::to_string(atom.AsCurrency()) + "}"; return;
    case AtomKind::WideString:
      out += "{\"wide\":";
      AppendWide(out, atom.WideStringView());
      out += "}";
      return;
    default:
      // Pointers, class and interface references and variants never come out of a file.
      out += "{\"kind\":" + std::to_string(static_cast<int>(atom.Kind())) + "}";
      return;
  }
}

void AppendObject(std::string& out, const TObject* object) {
  if (object == nullptr) {
    out += "null";
    return;
  }
  out += "{\"class\":";
  AppendNarrow(out, object->ClassName());
  // An object that is not a container ends here, with its class name as the only content.
  const auto* container = ObjectAs<DContainer>(object);
  if (container == nullptr) {
    out += "}";
    return;
  }
  out += ",\"count\":" + std::to_string(container->Count());
  // DSet is tested first, so that a set that is also a DInternalMap prints single elements and not
  // pairs.
  const bool isSet = ObjectAs<DSet>(object) != nullptr;
  const bool isMap = !isSet && ObjectAs<DInternalMap>(object) != nullptr;
  out += isSet ? ",\"elements\":[" : isMap ? ",\"pairs\":[" : ",\"items\":[";
  bool first = true;
  for (DIterator it = container->First(); !it.IsEnd(); it.Next()) {
    if (!first) out += ',';
    first = false;
    if (isMap) {
      out += '[';
      // UseKey and UseValue choose which side CurrentRef returns, so each has to be called before
      // its read, and again for each entry.
      it.UseKey();
      AppendAtom(out, it.CurrentRef());
      out += ',';
      it.UseValue();
      AppendAtom(out, it.CurrentRef());
      out += ']';
    } else {
      AppendAtom(out, it.CurrentRef());
    }
  }
  out += "]}";
}

// Frees the objects that the file's object atoms refer to; containers do not own them.
void FreeReferredObjects(TObject* object) {
  const auto* container = ObjectAs<DContainer>(object);
  if (container == nullptr) return;
  const bool isMap = ObjectAs<DInternalMap>(object) != nullptr;
  for (DIterator it = container->First(); !it.IsEnd(); it.Next()) {
    for (int side = 0; side < (isMap ? 2 : 1); ++side) {
      if (isMap && side == 0) it.UseKey();
      if (isMap && side == 1) it.UseValue();
      const Atom& atom = it.CurrentRef();
      if (atom.Kind() != AtomKind::Object || atom.AsObject() == nullptr) continue;
      // The owner lives until the end of this pass, so the nested container can still be walked
      // while its own objects are freed. The atom keeps the old pointer: after this walk the outer
      // container may be destroyed, but its object atoms must not be followed.
      std::unique_ptr<TObject> owned(atom.AsObject());
      FreeReferredObjects(owned.get());
    }
  }
}

}  // namespace

int CmdDump(const Arguments& args) {
  if (args.size() != 1) {
    std::fputs("usage: verbaluce-cd dump FILE\n", stderr);
    return 2;
  }
  // The document is built in full before it is printed, so a file that fails halfway leaves
  // standard output empty.
  std::string json;
  try {
    std::unique_ptr<TObject> object = ReadObjectFile(PathFromUtf8(args[0]));
    AppendObject(json, object.get());
    // This has to follow AppendObject, which still reads the referred objects. The outermost
    // object itself is freed by its unique_ptr.
    FreeReferredObjects(object.get());
  } catch (const std::exception& e) {
    PrintFileError("dump", args[0], e.what());
    return 2;
  }
  json += '\n';
  std::fwrite(json.data(), 1, json.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 2;
}
