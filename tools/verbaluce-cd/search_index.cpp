#include "search_index.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <stdexcept>
#include <system_error>

#include "base/codepage.h"
#include "disc_files.h"
#include "index_words.h"

namespace fs = std::filesystem;

void SearchIndexBuilder::AddPage(const std::u16string& number, const PageText& page) {
  if (!known_numbers_.insert(number).second)
    throw std::invalid_argument("proclamation " + WideToUtf8(number) + " given twice");
  const auto index = static_cast<uint32_t>(numbers_.size());
  numbers_.push_back(number);
  if (!page.title.empty()) titles_[number] = page.title;
  for (std::u16string& word : IndexWords(page.text)) {
    std::vector<uint32_t>& pages = pages_of_word_[std::move(word)];
    if (pages.empty() || pages.back() != index) pages.push_back(index);
  }
}

SearchFiles SearchIndexBuilder::Build(const std::vector<std::u16string>& stop_words,
                                      double stop_share) const {
  // Page indexes in the order of their numbers, so that each list comes out ascending.
  std::vector<uint32_t> by_number(numbers_.size());
  std::iota(by_number.begin(), by_number.end(), 0u);
  std::sort(by_number.begin(), by_number.end(),
            [&](uint32_t a, uint32_t b) { return numbers_[a] < numbers_[b]; });
  std::vector<uint32_t> rank(numbers_.size());
  for (uint32_t r = 0; r < by_number.size(); ++r) rank[by_number[r]] = r;

  SearchFiles files;
  files.titles = titles_;
  files.page_count = numbers_.size();
  for (const std::u16string& word : stop_words) {
    std::u16string upper = UpperCase(TrimWide(word));
    if (!upper.empty()) files.stop_words.insert(std::move(upper));
  }
  const double limit = stop_share * static_cast<double>(numbers_.size());
  std::vector<uint32_t> ranks;
  for (const auto& [word, pages] : pages_of_word_) {
    ranks.clear();
    for (uint32_t page : pages) ranks.push_back(rank[page]);
    std::sort(ranks.begin(), ranks.end());
    std::u16string list;
    list.reserve(ranks.size() * 6);
    for (uint32_t r : ranks) {
      if (!list.empty()) list += u' ';
      list += numbers_[by_number[r]];
    }
    files.words.emplace(word, std::move(list));
    if (static_cast<double>(pages.size()) > limit) files.stop_words.insert(word);
  }
  return files;
}

namespace {

bool IsProclamationNumber(std::string_view s) {
  if (s.size() != 4 && s.size() != 5) return false;
  for (size_t i = 0; i < 4; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return s.size() == 4 || s[4] == 'a' || s[4] == 'b';
}

bool HasHtmlExtension(const std::string& name) {
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 5);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".html";
}

}  // namespace

std::vector<ProclamationPage> FindProclamationPages(
    const fs::path& root, const std::function<void(const fs::path&)>& skipped) {
  const fs::path html = DiscFile(root, "07_HTML");
  std::error_code ec;
  if (!fs::is_directory(html, ec))
    throw std::runtime_error(root.string() + ": no folder 07_HTML with proclamation pages");
  std::vector<ProclamationPage> pages;
  std::vector<fs::path> others;
  for (fs::directory_iterator folders(html, ec), end; !ec && folders != end; folders.increment(ec)) {
    const std::string folder = folders->path().filename().string();
    std::error_code ec2;
    if (folder.size() != 1 || folder[0] < '0' || folder[0] > '9' || !folders->is_directory(ec2)) continue;
    for (fs::directory_iterator files(folders->path(), ec2), end2; !ec2 && files != end2; files.increment(ec2)) {
      std::error_code ec3;
      if (!files->is_regular_file(ec3)) continue;
      const std::string name = files->path().filename().string();
      const std::string stem = HasHtmlExtension(name) ? name.substr(0, name.size() - 5) : std::string();
      if (IsProclamationNumber(stem) && stem[0] == folder[0]) pages.push_back({Utf8ToWide(stem), files->path()});
      else others.push_back(files->path());
    }
    if (ec2) throw std::runtime_error(folders->path().string() + ": " + ec2.message());
  }
  if (ec) throw std::runtime_error(html.string() + ": " + ec.message());
  std::sort(pages.begin(), pages.end(), [](const ProclamationPage& a, const ProclamationPage& b) {
    return a.number != b.number ? a.number < b.number : a.path < b.path;
  });
  // Two files of one number ("0182.html" and "0182.HTML"): the program opens one of them; the
  // other is left out and reported.
  std::vector<ProclamationPage> unique;
  for (ProclamationPage& page : pages) {
    if (!unique.empty() && unique.back().number == page.number) others.push_back(std::move(page.path));
    else unique.push_back(std::move(page));
  }
  std::sort(others.begin(), others.end());
  if (skipped)
    for (const fs::path& path : others) skipped(path);
  return unique;
}

SearchFiles IndexDisc(const fs::path& root, const IndexOptions& options) {
  const std::vector<ProclamationPage> pages = FindProclamationPages(root, options.skipped);
  if (pages.empty())
    throw std::runtime_error(root.string() + ": no proclamation pages in 07_HTML");
  SearchIndexBuilder builder;
  size_t done = 0;
  for (const ProclamationPage& page : pages) {
    PageText text;
    try {
      text = ExtractPageText(ReadWholeFile(page.path));
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      // ReadWholeFile names the file itself; a decoding error does not.
      throw std::runtime_error(what.rfind(page.path.string(), 0) == 0 ? what
                                                                       : page.path.string() + ": " + what);
    }
    builder.AddPage(page.number, text);
    ++done;
    if (options.progress) options.progress(done, pages.size());
  }
  return builder.Build(options.stop_words, options.stop_share);
}

std::vector<std::u16string> ReadStopWordFile(const fs::path& path) {
  std::string bytes = ReadWholeFile(path);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  std::vector<std::u16string> words;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::u16string word = TrimWide(Utf8ToWide(std::string_view(bytes).substr(start, end - start)));
    if (!word.empty()) words.push_back(std::move(word));
    start = end + 1;
  }
  return words;
}
