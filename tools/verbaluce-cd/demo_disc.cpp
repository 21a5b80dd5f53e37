/*
 * Builds a complete, signed demo disc from a generated corpus. WriteDemoDisc checks the programs,
 * keys and target first, then has WriteDisc fill a work folder beside the target, which takes the
 * target's name only when everything has succeeded. Within WriteDisc the order matters: the index
 * is made from the pages already written, and signing comes last because it covers the finished
 * files. The corpus and the topics drawn from it feed the pages, PDFs and topic table alike, so
 * their numbers and titles agree.
 */
#include "demo_disc.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>

#include "app/theme_booklets.h"
#include "base/autorun_resource.h"
#include "base/codepage.h"
#include "corpus/corpus_generator.h"
#include "demo_pages.h"
#include "disc_files.h"
#include "index_words.h"
#include "key_trust.h"
#include "search_index.h"
#include "tiny_pdf.h"
#include "publisher/disc_signing.h"
#include "publisher/zip_writer.h"

namespace fs = std::filesystem;

namespace {

// Function words that a query may not search for, whatever their share of the pages.
constexpr std::u16string_view kDemoStopWords[] = {
    u"che",   u"non",   u"per",   u"con",   u"una",   u"uno",   u"del",   u"della", u"dello",
    u"dei",   u"delle", u"degli", u"nel",   u"nella", u"nelle", u"alla",  u"alle",  u"allo",
    u"dal",   u"dalla", u"sono",  u"come",  u"anche", u"questo", u"questa", u"loro", u"più",
};

// Which proclamations the demo leaves out of the archive (their print reports them missing)
// and which pages it writes in Windows-1252: fixed positions, so that even a small disc has both.
bool MissingFromArchive(size_t position) { return position % 29 == 7; }
// Positions 3, 13, 23 and so on. The first proclamation left out of the archive is at position 7,
// so eight proclamations are enough to have both cases. They can also meet: 123 % 29 is 7 and 123
// % 10 is 3.
bool WrittenInWindows1252(size_t position) { return position % 10 == 3; }

// Binds the disc's root, so that the code below names files as the disc does, with backslashes and
// relative to the root; DiscFile makes the real path.
class DiscWriter {
 public:
  explicit DiscWriter(fs::path root) : root_(std::move(root)) {}

  void Write(std::string_view disc_relative, std::string_view bytes) {
    WriteFileAtomically(DiscFile(root_, disc_relative), bytes);
  }
  // Write expects names in the narrow code page, so a UTF-8 name is converted first.
  void WriteUtf8Name(std::string_view utf8_relative, std::string_view bytes) {
    Write(Utf8ToNarrow(utf8_relative), bytes);
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

std::u16string Wide(std::string_view utf8) { return Utf8ToWide(utf8); }

// Puts the "not yet translated" text in place of an empty title, so that a list entry never ends
// after its dash.
std::u16string DisplayTitle(const corpus::Proclamation& p) {
  return p.title.empty() ? std::u16string(sNotYetTranslated) : p.title;
}

// The topic-table key of a booklet: its number with the part before "/" padded to three digits,
// so that the table's byte order is the catalogue's order.
std::string TopicKey(const std::string& number) {
  // "7/2" becomes "007/2" and "42" becomes "042"; without the padding "10" would sort before "9".
  // If there is no slash, substr(0, npos) takes the whole number. A main part of three or more
  // digits stays as it is.
  const size_t slash = number.find('/');
  std::string main = number.substr(0, slash);
  while (main.size() < 3) main.insert(main.begin(), '0');
  return slash == std::string::npos ? main : main + number.substr(slash);
}

struct Topic {
  // Points into the booklet catalogue, which must outlive the topics and must not be rebuilt while
  // they are in use.
  const singleBook* booklet;
  std::vector<size_t> proclamations;  // corpus positions, ascending
  std::u16string description;
};

// Draws the proclamations of each booklet at random but repeatably: the same seed, catalogue and
// corpus give the same topics. The remainder is used instead of a standard distribution, whose
// results may differ between libraries. The corpus must not be empty, since its size is the
// divisor; WriteDisc checks that.
std::vector<Topic> MakeTopics(const std::vector<singleBook>& booklets,
                              const std::vector<corpus::Proclamation>& corpus, std::uint64_t seed) {
  std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + 170);
  std::vector<Topic> topics;
  for (const singleBook& b : booklets) {
    Topic t{&b, {}, {}};
    // Between 3 and 10 proclamations, but no more than the corpus holds: with a corpus of two, the
    // loop below would otherwise wait forever for a third distinct position.
    const size_t wanted = std::min<size_t>(corpus.size(), 3 + random() % 8);
    // The set drops positions drawn twice and hands them over in ascending order.
    std::set<size_t> chosen;
    while (chosen.size() < wanted) chosen.insert(size_t(random() % corpus.size()));
    t.proclamations.assign(chosen.begin(), chosen.end());
    const std::vector<std::u16string> paragraphs = BodyParagraphs(corpus[t.proclamations.front()].body);
    std::u16string sentence = paragraphs.empty() ? u"" : paragraphs.front();
    // Keeps the first sentence with its closing mark: in "Uno. Due." the mark is at 3 and the text
    // is cut to 4 characters. A paragraph without such a mark stays whole.
    const size_t end = sentence.find_first_of(u".!?");
    if (end != std::u16string::npos) sentence.resize(end + 1);
    if (!sentence.empty()) sentence[0] = UpperCase(sentence.substr(0, 1))[0];
    t.description = u"Libretto tematico " + NarrowToWide(b.Number) + u": " + b.Title + u". Raccoglie " +
                    Wide(std::to_string(t.proclamations.size())) + u" Comunicazioni sul tema. " + sentence;
    topics.push_back(std::move(t));
  }
  return topics;
}

// One row per booklet with four fields parted by tabs: key, title, description and the
// proclamation numbers, which are joined by single blanks. CR LF stands between rows and not after
// the last one, so the table does not end in an empty row.
std::string TopicTable(const std::vector<Topic>& topics, const std::vector<corpus::Proclamation>& corpus) {
  std::string table;
  for (size_t i = 0; i < topics.size(); ++i) {
    const Topic& t = topics[i];
    std::u16string numbers;
    for (size_t p : t.proclamations) numbers += (numbers.empty() ? u"" : u" ") + corpus[p].number;
    if (i) table += "\r\n";
    table += TopicKey(t.booklet->Number) + "\t" + WideToUtf8(t.booklet->Title) + "\t" +
             WideToUtf8(t.description) + "\t" + WideToUtf8(numbers);
  }
  return table;
}

// Shows the topic's description, then for each of its proclamations a line with number and title
// and the first paragraph of the text. A proclamation with an empty body keeps its title line.
std::string BookletPdf(const Topic& t, const std::vector<corpus::Proclamation>& corpus) {
  PdfText pdf;
  pdf.title = t.booklet->Title;
  pdf.heading = u"Libretto tematico " + NarrowToWide(t.booklet->Number) + u" \u2013 " + t.booklet->Title;
  pdf.paragraphs.push_back(t.description);
  for (size_t p : t.proclamations) {
    pdf.paragraphs.push_back(u"Comunicazione " + corpus[p].number + u" \u2013 " + DisplayTitle(corpus[p]));
    const std::vector<std::u16string> body = BodyParagraphs(corpus[p].body);
    if (!body.empty()) pdf.paragraphs.push_back(body.front());
  }
  return MakeTextPdf(pdf);
}

// Takes the paragraphs already split by the caller, so that the PDF and the HTML page of a
// proclamation are made from the same text.
std::string ProclamationPdf(const corpus::Proclamation& p, const std::vector<std::u16string>& paragraphs) {
  PdfText pdf;
  pdf.title = u"Comunicazione " + p.number;
  pdf.heading = p.title.empty() ? pdf.title : pdf.title + u" \u2013 " + p.title;
  pdf.paragraphs = paragraphs;
  return MakeTextPdf(pdf);
}

// Gives each proclamation one paragraph, its number, title and first sentence, which keeps the
// document short even for a large corpus.
std::string AllProclamationsPdf(const std::vector<corpus::Proclamation>& corpus) {
  PdfText pdf;
  pdf.title = u"Tutte le Comunicazioni";
  pdf.heading = pdf.title;
  for (const corpus::Proclamation& p : corpus) {
    std::u16string first = BodyParagraphs(p.body).empty() ? u"" : BodyParagraphs(p.body).front();
    const size_t end = first.find_first_of(u".!?");
    if (end != std::u16string::npos) first.resize(end + 1);
    pdf.paragraphs.push_back(p.number + u" \u2013 " + DisplayTitle(p) + u". " + first);
  }
  return MakeTextPdf(pdf);
}

// The two counts come from what WriteDisc has written; the folder names are fixed text and have to
// be changed here when the disc's layout changes.
std::string ContentPdf(size_t proclamations, size_t booklets) {
  PdfText pdf;
  pdf.title = u"Contenuto del CD";
  pdf.heading = pdf.title;
  pdf.paragraphs = {
      u"Questo CD dimostrativo contiene " + Wide(std::to_string(proclamations)) +
          u" Comunicazioni e " + Wide(std::to_string(booklets)) + u" libretti tematici.",
      u"02_Contents \u2013 questo indice, l\u2019introduzione e il modulo d\u2019ordinazione.",
      u"05_Vellaro \u2013 le Comunicazioni in formato PDF (data.zip), il documento con tutte le "
      u"Comunicazioni e la cartella dei libretti tematici.",
      u"07_HTML \u2013 le Comunicazioni come pagine HTML, ordinate per la prima cifra del numero, "
      u"e la panoramica dei temi.",
      u"09_data \u2013 i dati della ricerca dell\u2019intero testo e la spiegazione della ricerca.",
      u"01_Readme \u2013 il programma d\u2019installazione del lettore PDF.",
  };
  return MakeTextPdf(pdf);
}

std::string IntroductionPdf(const std::vector<corpus::Proclamation>& corpus) {
  PdfText pdf;
  pdf.title = u"Introduzione";
  pdf.heading = pdf.title;
  pdf.paragraphs = {
      u"Benvenuti. Il programma iniziale di questo CD apre le Comunicazioni per numero, le cerca "
      u"per parole, le stampa e offre i libretti tematici in un menu.",
      u"All\u2019avvio il programma verifica che il CD sia completo e non modificato; durante la "
      u"verifica una piccola finestra ne mostra l\u2019avanzamento.",
  };
  const std::vector<std::u16string> sample = BodyParagraphs(corpus.front().body);
  // Adds up to two paragraphs of the first proclamation; the minimum keeps the end iterator in
  // range when the body has fewer. The corpus must not be empty.
  pdf.paragraphs.insert(pdf.paragraphs.end(), sample.begin(), sample.begin() + std::min<size_t>(2, sample.size()));
  return MakeTextPdf(pdf);
}

std::string OrderFormPdf() {
  PdfText pdf;
  pdf.title = u"Modulo d\u2019ordinazione";
  pdf.heading = pdf.title;
  pdf.paragraphs = {
      u"Con questo modulo pu\u00f2 ordinare gratuitamente un CD nuovo e senza difetti.",
      u"Nome e cognome: ______________________________________________",
      u"Via e numero: ________________________________________________",
      u"CAP e citt\u00e0: _______________________________________________",
      u"Paese: _______________________________________________________",
      u"Data e firma: ________________________________________________",
      u"Circolo di Amici Lucerna Immaginaria (dati fittizi), Via dell\u2019Esempio 0, 00000 Citt\u00e0 "
      u"Inventata, GERMANIA",
  };
  return MakeTextPdf(pdf);
}

// Offered by a Linux desktop when the disc is inserted. It starts the program with the disc root
// as the current directory: the copy in the disc's Linux folder when there is one, else the
// installed one. When the program fails (no display, a library the loader does not find: what it
// or the loader wrote last on standard error, or its exit status), the reason goes to standard
// error and, where the desktop has a way to show one, into a window.
std::string AutorunScript() {
  const std::string program = std::string(kDemoLinuxFolder) + "/" + kDemoProgramName;
  // tell goes on to the next tool when one is installed but fails, as without a display. The
  // program's standard error is kept in a temporary file, and the last five lines that are not
  // empty become the reason; if mktemp fails, /dev/null takes its place and the reason is the exit
  // status. The script ends with the program's own status, or 127 when no program is found.
  return std::string("#!/bin/sh\n"
                     "# Starts the Verbaluce start program from the root of this disc.\n"
                     "cd \"$(dirname \"$0\")\" || exit 1\n"
                     "\n"
                     "# tell TEXT: on standard error, and in the first window the desktop can show.\n"
                     "tell() {\n"
                     "  printf 'verbaluce-autorun: %s\\n' \"$1\" >&2\n"
                     "  text=\"The Verbaluce start program could not start.\n\n$1\"\n"
                     "  if command -v zenity >/dev/null 2>&1 &&\n"
                     "      zenity --error --title=Verbaluce --no-markup --text=\"$text\" 2>/dev/null; then :\n"
                     "  elif command -v kdialog >/dev/null 2>&1 &&\n"
                     "      kdialog --title Verbaluce --error \"$text\" 2>/dev/null; then :\n"
                     "  elif command -v xmessage >/dev/null 2>&1 &&\n"
                     "      xmessage -center -title Verbaluce \"$text\" 2>/dev/null; then :\n"
                     "  elif command -v notify-send >/dev/null 2>&1; then\n"
                     "    notify-send -u critical Verbaluce \"$text\" 2>/dev/null\n"
                     "  fi\n"
                     "}\n"
                     "\n"
                     "if [ -x ./") + program + " ]; then\n"
                     "  program=./" + program + "\n"
                     "elif command -v " + kDemoProgramName + " >/dev/null 2>&1; then\n"
                     "  program=" + kDemoProgramName + "\n"
                     "else\n"
                     "  tell \"the start program is neither on this disc nor installed\"\n"
                     "  exit 127\n"
                     "fi\n"
                     "# What the program says on standard error is kept, to tell it when the program fails.\n"
                     "errors=$(mktemp \"${TMPDIR:-/tmp}/verbaluce-autorun.XXXXXX\") || errors=/dev/null\n"
                     "[ \"$errors\" = /dev/null ] || trap 'rm -f \"$errors\"' EXIT\n"
                     "status=0\n"
                     "\"$program\" \"$@\" 2>\"$errors\" || status=$?\n"
                     "reason=\n"
                     "if [ \"$errors\" != /dev/null ]; then\n"
                     "  cat \"$errors\" >&2\n"
                     "  reason=$(grep -v '^$' \"$errors\" | tail -n 5)\n"
                     "fi\n"
                     "if [ \"$status\" -ne 0 ]; then\n"
                     "  [ -n \"$reason\" ] || reason=\"the program ended with status $status\"\n"
                     "  tell \"$reason\"\n"
                     "fi\n"
                     "exit \"$status\"\n";
}

// The program named here must be the one that CopyProgram puts at the root, kDemoProgramName with
// ".exe"; ",0" picks the first icon in it.
std::string AutorunInf() {
  return std::string("[autorun]\r\n") + "open=" + kDemoProgramName + ".exe\r\n" + "icon=" + kDemoProgramName +
         ".exe,0\r\n" + "label=Verbaluce\r\n";
}

// A Windows program begins with the two letters "MZ".
bool IsWindowsProgram(const fs::path& program) {
  std::ifstream in(program, std::ios::binary);
  char magic[2] = {};
  // A file that is shorter than two bytes or cannot be opened gives false and is then handled as a
  // Linux program.
  return in.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

// The program that strips an executable image of its symbols: binutils' strip for an ELF file,
// MinGW's for a Windows image of its machine (a PE header's machine field); empty for a file that
// is neither (a script), which is copied as it is.
std::string StripperFor(const fs::path& program) {
  std::ifstream in(program, std::ios::binary);
  std::string head(64, '\0');
  // A file under 64 bytes has no full header of either kind and is copied unchanged, as a tiny
  // script would be.
  if (!in.read(head.data(), 64)) return {};
  // The literal is in two parts because "E" is a hexadecimal digit: in "\x7fELF" the escape would
  // swallow it.
  if (head.starts_with("\x7f" "ELF")) return "strip";
  if (!head.starts_with("MZ")) return {};
  // The step through unsigned char prevents sign extension: where char is signed, the byte 0x80
  // would otherwise widen to 0xFFFFFF80 and spoil the sums below.
  const auto byte = [](const std::string& b, size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])); };
  // Bytes 60 to 63 hold the position of the PE header, lowest byte first: 80 00 00 00 gives 0x80,
  // so the header is sought at byte 128.
  const std::uint32_t pe_offset = byte(head, 60) | byte(head, 61) << 8 | byte(head, 62) << 16 | byte(head, 63) << 24;
  std::string pe(6, '\0');
  // The length 4 is given because the signature holds two zero bytes; as a plain C string it would
  // end after "PE". A position beyond the end of the file makes the read fail and gives the empty
  // answer.
  if (!in.seekg(pe_offset) || !in.read(pe.data(), 6) || !pe.starts_with(std::string_view("PE\0\0", 4))) return {};
  // The machine field follows the signature, again lowest byte first: 64 86 gives 0x8664.
  const std::uint32_t machine = byte(pe, 4) | byte(pe, 5) << 8;
  if (machine == 0x14c) return "i686-w64-mingw32-strip";
  if (machine == 0x8664) return "x86_64-w64-mingw32-strip";
  return {};
}

// Copies a program to the disc without its symbols (StripperFor), executable. Throws when the
// strip program cannot be run or fails: a disc does not get the unstripped copy instead.
void CopyStripped(const fs::path& program, const fs::path& target) {
  const std::string strip = StripperFor(program);
  // The Linux folder may not exist yet when its program is copied.
  fs::create_directories(target.parent_path());
  if (strip.empty()) {
    fs::copy_file(program, target, fs::copy_options::overwrite_existing);
  } else {
    // Absolute paths: never taken for options.
    std::vector<std::string> argv_storage = {strip, "--strip-all", "-o", fs::absolute(target).string(),
                                             fs::absolute(program).string()};
    // The pointers lead into argv_storage, which must stay unchanged until the spawn. With -o the
    // stripped image goes to the target and the given program is left as it was.
    std::vector<char*> argv;
    for (std::string& a : argv_storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The call returns its error number directly, so errno is not consulted.
    if (const int error = posix_spawnp(&pid, strip.c_str(), nullptr, nullptr, argv.data(), environ); error != 0)
      throw std::runtime_error(program.string() + ": cannot run " + strip + " to strip it (" +
                               std::error_code(error, std::generic_category()).message() + ")");
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error(program.string() + ": " + strip + " failed");
  }
  // Replaces whatever mode the copy or the strip program left, so that the program can be started
  // from the disc by any user.
  fs::permissions(target, fs::perms(0755), fs::perm_options::replace);
}

// Puts a start program on the disc: a Windows program at the root, which autorun.inf names; a
// Linux program into the Linux folder that the autorun script starts it from; both stripped on
// the way. A folder made by scripts/make-linux-bundle.sh (the program with what it needs beside
// it, stripped and with its search paths set, which a second strip could break) becomes the Linux
// folder as it is.
void CopyProgram(const fs::path& program, const fs::path& root) {
  const fs::path linux_folder = DiscFile(root, kDemoLinuxFolder);
  // Asked first, because the test for a Windows program reads its argument as a file. The
  // recursive copy follows symbolic links, so the disc gets the files they point to.
  if (fs::is_directory(program)) {
    fs::copy(program, linux_folder, fs::copy_options::recursive);
  } else if (IsWindowsProgram(program)) {
    CopyStripped(program, DiscFile(root, kDemoProgramName + std::string(".exe")));
  } else {
    CopyStripped(program, linux_folder / kDemoProgramName);
  }
}

// A target that does not exist or is an empty folder passes. symlink_status looks at the name
// itself, so even a link to an empty folder is refused; a folder whose content cannot be read
// counts as not empty.
void CheckTarget(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(dir, ec);
  if (!fs::exists(status)) return;
  if (!fs::is_directory(status)) throw std::runtime_error(dir.string() + ": exists and is not a folder");
  if (!fs::is_empty(dir, ec)) throw std::runtime_error(dir.string() + ": folder is not empty");
}

// Makes the work folder in the target's parent, so that the final rename stays within one folder:
// "out/demo" is built in a folder like "out/.demo.part-k3Xb9Q". A target without a parent part
// uses the current directory. mkdtemp writes the chosen letters into pattern itself.
fs::path MakeWorkFolder(const fs::path& dir) {
  fs::path parent = dir.parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ec;
  fs::create_directories(parent, ec);  // a failure shows in mkdtemp's error below
  std::string pattern = (parent / ("." + dir.filename().string() + ".part-XXXXXX")).string();
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error(parent.string() + ": cannot create a folder: " + std::error_code(errno, std::generic_category()).message());
  // mkdtemp creates the folder for its owner alone; as the later disc root it has to be readable
  // by others.
  chmod(pattern.c_str(), 0755);
  return pattern;
}

// Runs after signing, so the registry and signature files are counted too; folders are not.
void CountFiles(const fs::path& root, DemoSummary& summary) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++summary.files;
    summary.bytes += entry.file_size();
  }
}

void WriteDisc(const fs::path& root, const DemoOptions& options, const RsaPrivateKey& key,
               const std::optional<Ed25519KeyPair>& ed25519_key, DemoSummary& summary) {
  auto step = [&](const std::string& text) {
    if (options.progress) options.progress(text);
  };
  DiscWriter disc(root);

  step("generating " + std::to_string(options.proclamations) + " proclamations");
  corpus::CorpusOptions corpus_options;
  corpus_options.proclamations = options.proclamations;
  corpus_options.seed = options.seed;
  corpus_options.realWords = true;  // what a reader tries first finds some pages
  const std::vector<corpus::Proclamation> corpus = corpus::GenerateCorpus(corpus_options);
  // The code below relies on this: MakeTopics divides by the corpus size and IntroductionPdf takes
  // its first entry.
  if (corpus.empty()) throw std::invalid_argument("the corpus is empty");
  summary.proclamations = corpus.size();

  step("writing pages and the proclamation archive");
  ZipWriter archive(DiscFile(root, std::string(sCollectionFolder) + "\\data.zip"));
  for (size_t i = 0; i < corpus.size(); ++i) {
    const corpus::Proclamation& p = corpus[i];
    const std::vector<std::u16string> paragraphs = BodyParagraphs(p.body);
    ProclamationPageInput page{p.number, p.title, paragraphs, WrittenInWindows1252(i)};
    const std::string number = WideToNarrow(p.number);
    // Pages are spread over folders by the first character of the number: 123 goes to
    // 07_HTML\1\123.html.
    disc.Write("07_HTML\\" + number.substr(0, 1) + "\\" + number + ".html", ProclamationPageHtml(page));
    if (p.title.empty()) ++summary.without_title;
    // Only the PDF is left out; the HTML page has been written above, so the proclamation can
    // still be found and read.
    if (MissingFromArchive(i)) {
      ++summary.missing_from_archive;
    } else {
      archive.Add(number, ProclamationPdf(p, paragraphs));
    }
  }
  // The directory of a ZIP file stands at its end, so the archive must be closed before signing
  // reads it.
  archive.Close();
  disc.Write(std::string(sCollectionFolder) + "\\" + std::string(sAllProclamationsPdf), AllProclamationsPdf(corpus));

  step("writing the theme booklets and the topic table");
  BuildThemeBooklets();
  // BuildThemeBooklets fills this shared catalogue; the topics made from it keep pointers into it
  // until the end of WriteDisc.
  if (!ThemeBooklets) throw std::runtime_error("the booklet catalogue is not available");
  const std::vector<Topic> topics = MakeTopics(*ThemeBooklets, corpus, options.seed);
  for (const Topic& t : topics) disc.Write(t.booklet->FileName, BookletPdf(t, corpus));
  summary.booklets = topics.size();
  disc.Write("07_HTML\\themen.tab", TopicTable(topics, corpus));
  disc.Write(sThemesOverviewHtml, ThemesOverviewPage(*ThemeBooklets));

  step("writing the fixed documents");
  disc.Write(sContentPdf, ContentPdf(corpus.size(), topics.size()));
  disc.Write(sIntroductionPdf, IntroductionPdf(corpus));
  disc.Write(sOrderFormPdf, OrderFormPdf());
  disc.Write(sAcrobatInstaller,
             "This file stands in for the installer of a PDF reader on the Verbaluce demo disc.\r\n");
  disc.Write("07_HTML\\default.css", DefaultStyleSheet());
  for (const NamedPicture& picture : FramePictures()) disc.Write("07_HTML\\IMAGES\\" + picture.file_name, MakeGif(picture.image));
  for (const NamedPicture& picture : SearchPictures()) disc.Write("09_data\\Images\\" + picture.file_name, MakeGif(picture.image));
  disc.Write("09_data\\index.html", SearchHelpPage());
  disc.Write("autorun.inf", AutorunInf());
  disc.Write("autorun", AutorunScript());
  // A desktop can run the script only if it is executable, and Write sets no such mode.
  fs::permissions(DiscFile(root, "autorun"), fs::perms(0755), fs::perm_options::replace);
  for (const fs::path& program : options.programs) CopyProgram(program, root);

  step("building the search files");
  IndexOptions index;
  for (std::u16string_view w : kDemoStopWords) index.stop_words.emplace_back(w);
  // Needs all pages on the disc, since IndexDisc reads them from there, and must come before
  // signing so that the registry covers the search files.
  WriteSearchFiles(root, IndexDisc(root, index));

  step("signing");
  // Nothing may be written to the disc after this, or it would no longer match its registry.
  SignDisc(root, key, ed25519_key);
}

}  // namespace

DemoSummary WriteDemoDisc(const fs::path& dir, const DemoOptions& options) {
  if (options.proclamations < 1) throw std::invalid_argument("a demo disc needs at least one proclamation");
  std::error_code ec;
  if (!fs::is_regular_file(options.key, ec)) throw std::invalid_argument(options.key.string() + ": no such key file");
  DemoSummary summary;
  bool windows = false, linux = false;
  for (const fs::path& program : options.programs) {
    if (fs::is_directory(program, ec)) {
      if (!fs::is_regular_file(program / kDemoProgramName, ec))
        throw std::invalid_argument(program.string() + ": a folder without " + kDemoProgramName);
    } else if (!fs::is_regular_file(program, ec)) {
      throw std::invalid_argument(program.string() + ": no such program");
    }
    const bool folder = fs::is_directory(program, ec);
    // The reference picks the flag of the program's system, and a folder counts as Linux without
    // being read as a file. Comparing addresses below tells which flag was picked. A second
    // program for one system would land in the same place as the first, so it is refused.
    bool& seen = !folder && IsWindowsProgram(program) ? windows : linux;
    if (&seen == &linux && !folder) summary.bare_linux_program = true;
    if (seen) throw std::invalid_argument(program.string() + ": a second program for the same system");
    seen = true;
  }
  // The keys are read and the target is checked before the long work begins, so a wrong key or an
  // occupied folder is reported at once.
  const RsaPrivateKey key = ReadPrivateKeyFile(options.key);
  std::optional<Ed25519KeyPair> ed25519_key;
  if (!options.ed25519_key.empty()) ed25519_key = ReadEd25519PrivateKeyFile(options.ed25519_key);
  CheckTarget(dir);

  const fs::path work = MakeWorkFolder(dir);
  summary.key_warnings =
      KeyTrustWarnings(key.public_key, options.key.string(),
                       ed25519_key ? std::optional(ed25519_key->public_key) : std::nullopt, options.ed25519_key.string());
  try {
    WriteDisc(work, options, key, ed25519_key, summary);
    CountFiles(work, summary);
    // remove deletes a folder only while it is empty; if something was put into it during the run,
    // this throws and the content stays.
    if (fs::exists(fs::symlink_status(dir, ec))) fs::remove(dir);  // the empty folder checked above
    fs::rename(work, dir);
  } catch (...) {
    // The form with an error code does not throw, so a failed clean-up does not hide the error
    // that is passed on.
    fs::remove_all(work, ec);
    throw;
  }
  return summary;
}
