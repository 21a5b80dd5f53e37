/*
 * Pages are found on the disc, read and split into words in parallel, and turned into the titles,
 * word lists and stop words of the search files. IndexDisc runs the whole path:
 * FindProclamationPages, then AddPages and Build of a SearchIndexBuilder. The builder gives each
 * page an index in order of arrival and spreads the words over shards by hash, so threads that own
 * different shards need no lock. Build turns those indexes into number lists in ascending order
 * and merges the shards into one sorted map.
 */
#include "search_index.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <cctype>
#include <numeric>
#include <stdexcept>
#include <system_error>

#include "base/codepage.h"
#include "disc_files.h"
#include "index_words.h"

namespace fs = std::filesystem;

namespace {

// Calls work(i) for every i below count, on up to `threads` threads (the caller's among them).
// work must not throw.
template <class Work>
void ForEachIndex(size_t count, unsigned threads, Work&& work) {
  // fetch_add hands each index to exactly one thread, so uneven work balances itself.
  std::atomic<size_t> next{0};
  auto run = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  // Declared after next and run, so its destructor joins the threads before the objects they refer
  // to are gone.
  std::vector<std::jthread> workers;
  // The caller counts as one thread: with 4 threads and a count of 2, one worker is started.
  for (unsigned t = 1; t < std::min<size_t>(threads, count); ++t) workers.emplace_back(run);
  run();
}

// AddWords and AddPages must pick shards by this same rule, or the pages of one word would be
// split over two tables.
size_t ShardOf(size_t hash, size_t shards) { return (hash >> 32) % shards; }

}  // namespace

SearchIndexBuilder::SearchIndexBuilder(unsigned threads)
    : threads_(std::max(1u, threads)), pages_of_word_(kShards) {}

uint32_t SearchIndexBuilder::AddNumber(const std::u16string& number) {
  // The number is tested before anything is appended, so a duplicate leaves numbers_ unchanged and
  // the returned index is the position in it.
  if (!known_numbers_.insert(number).second)
    throw std::invalid_argument("proclamation " + WideToUtf8(number) + " given twice");
  numbers_.push_back(number);
  return static_cast<uint32_t>(numbers_.size() - 1);
}

// One look-up per distinct word of a page.
void SearchIndexBuilder::AddWords(ShardedWordPages& pages_of_word, const std::vector<std::u16string_view>& words,
                                  uint32_t page) {
  // The words must be distinct: a repeat would list the page twice and inflate the page count that
  // Build compares with the stop limit.
  for (const std::u16string_view word : words) {
    const size_t hash = WordHash{}(word);
    WordPages& shard = pages_of_word[ShardOf(hash, kShards)];
    auto found = shard.find(word);
    // The view's storage does not outlast the page, so a new key gets its own string; a known word
    // costs no copy.
    if (found == shard.end()) found = shard.emplace(std::u16string(word), std::vector<uint32_t>()).first;
    found->second.push_back(page);
  }
}

void SearchIndexBuilder::AddPage(const std::u16string& number, const PageText& page) {
  // Taken first, so a number given twice throws before titles or words are touched.
  const uint32_t index = AddNumber(number);
  if (!page.title.empty()) titles_[number] = page.title;
  std::u16string storage;
  AddWords(pages_of_word_, DistinctIndexWords(page.text, storage), index);
}

void SearchIndexBuilder::AddPages(const std::vector<std::u16string>& numbers,
                                  const std::function<PageText(size_t)>& read,
                                  const std::function<void(size_t, size_t)>& progress) {
  const size_t total = numbers.size();
  // No more threads than pages, but at least one: 8 threads and 3 pages give 3, no pages give 1.
  const auto threads = static_cast<unsigned>(std::clamp<size_t>(threads_, 1, std::max<size_t>(total, 1)));
  // First the pages are read and their distinct words taken, on every thread; then each thread
  // adds the words of its own shards from every page, in page order. No table is shared and
  // none needs joining.
  struct Page {
    std::u16string title;
    std::u16string words;        // the distinct words, one after another
    std::vector<uint32_t> ends;  // where each word ends in words
    // The shard of each word, parallel to ends, so the second pass need not hash again. One byte
    // holds it only while kShards is at most 256.
    std::vector<uint8_t> shards;
  };
  std::vector<Page> pages(total);
  std::atomic<size_t> next{0};
  std::atomic<size_t> first_failure{total};  // the lowest page index whose read failed
  std::mutex mutex;                          // guards done, failures and the progress calls
  size_t done = 0;
  std::map<size_t, std::exception_ptr> failures;
  auto work = [&] {
    std::u16string storage;
    // Indexes are drawn in ascending order and a thread stops only at or above the lowest failure.
    // Pages below it are still read, so the failure reported does not depend on timing: if page 7
    // fails while 5 is being read and 5 fails too, 5 is reported.
    for (size_t i; (i = next.fetch_add(1)) < total && i < first_failure.load();) {
      try {
        PageText text = read(i);
        Page& page = pages[i];
        page.title = std::move(text.title);
        const std::vector<std::u16string_view> words = DistinctIndexWords(text.text, storage);
        page.ends.reserve(words.size());
        page.shards.reserve(words.size());
        for (const std::u16string_view word : words) {
          page.words += word;
          page.ends.push_back(static_cast<uint32_t>(page.words.size()));
          page.shards.push_back(static_cast<uint8_t>(ShardOf(WordHash{}(word), kShards)));
        }
      } catch (...) {
        const std::lock_guard lock(mutex);
        failures.emplace(i, std::current_exception());
        size_t failed = first_failure.load();
        // Lowers first_failure to i unless another thread has already stored a lower one; a failed
        // exchange reloads failed for the next test.
        while (i < failed && !first_failure.compare_exchange_weak(failed, i)) {
        }
        continue;
      }
      const std::lock_guard lock(mutex);
      ++done;
      // Called under the mutex, so calls do not overlap and done rises by one each time; after a
      // failure there are none. It lies outside the try, so progress must not throw: on a worker
      // thread that would end the program.
      if (progress && failures.empty()) progress(done, total);
    }
  };
  {
    // Leaving this block joins the workers, after which failures and pages can be read without the
    // mutex.
    std::vector<std::jthread> workers;
    for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
  }
  // The map is ordered by page index, so its first entry is the lowest failure. Nothing has been
  // added to the builder yet, so a failed read leaves it as it was.
  if (!failures.empty()) std::rethrow_exception(failures.begin()->second);

  // Page indexes of this call start after the pages added before it.
  const auto offset = static_cast<uint32_t>(numbers_.size());
  // offset had to be taken before this loop makes numbers_ grow: with 10 pages held already, page
  // 2 of this call gets index 12.
  for (size_t i = 0; i < total; ++i) {
    AddNumber(numbers[i]);
    if (!pages[i].title.empty()) titles_[numbers[i]] = std::move(pages[i].title);
  }
  const unsigned owners = static_cast<unsigned>(std::min<size_t>(threads, kShards));
  // Owner k takes the shards whose number leaves the remainder k: of 4 owners, owner 1 takes
  // shards 1, 5, 9 and so on. Each owner walks all pages but writes only to its own tables.
  ForEachIndex(owners, owners, [&](size_t owner) {
    for (size_t i = 0; i < total; ++i) {
      const Page& page = pages[i];
      const std::u16string_view words = page.words;
      // begin moves on in the loop header, so it advances past words of other owners too. "ANDTHE"
      // with ends 3 and 6 gives the ranges 0-3 and 3-6.
      for (size_t w = 0, begin = 0; w < page.ends.size(); begin = page.ends[w++]) {
        const size_t s = page.shards[w];
        if (s % owners != owner) continue;
        const std::u16string_view word = words.substr(begin, page.ends[w] - begin);
        WordPages& shard = pages_of_word_[s];
        auto found = shard.find(word);
        if (found == shard.end()) found = shard.emplace(std::u16string(word), std::vector<uint32_t>()).first;
        found->second.push_back(static_cast<uint32_t>(offset + i));
      }
    }
  });
}

SearchFiles SearchIndexBuilder::Build(const std::vector<std::u16string>& stop_words,
                                      double stop_share) const {
  // Page indexes in the order of their numbers, so that each list comes out ascending.
  std::vector<uint32_t> by_number(numbers_.size());
  std::iota(by_number.begin(), by_number.end(), 0u);
  std::sort(by_number.begin(), by_number.end(),
            [&](uint32_t a, uint32_t b) { return numbers_[a] < numbers_[b]; });
  // The inverse of by_number. Numbers 0300, 0100, 0200 give by_number {1, 2, 0} and rank {2, 0,
  // 1}; sorting ranks as integers then replaces comparing number strings in every list.
  std::vector<uint32_t> rank(numbers_.size());
  for (uint32_t r = 0; r < by_number.size(); ++r) rank[by_number[r]] = r;

  SearchFiles files;
  files.titles = titles_;
  files.page_count = numbers_.size();
  for (const std::u16string& word : stop_words) {
    // Upper-cased like the index words, since stop words found by share join the same set in that
    // form.
    std::u16string upper = UpperCase(TrimWide(word));
    if (!upper.empty()) files.stop_words.insert(std::move(upper));
  }
  // The count must exceed the limit: with 200 pages and a share of 0.5, a word on 100 pages is no
  // stop word, one on 101 is.
  const double limit = stop_share * static_cast<double>(numbers_.size());
  // The number lists of each shard, made on the builder's threads.
  struct Entry {
    // Points at the key inside pages_of_word_, which Build does not change, so the pointer holds
    // until the merge is done.
    const std::u16string* word;
    std::u16string list;
    bool stop;
  };
  std::vector<std::vector<Entry>> shards(pages_of_word_.size());
  ForEachIndex(pages_of_word_.size(), threads_, [&](size_t s) {
    std::vector<Entry>& entries = shards[s];
    entries.reserve(pages_of_word_[s].size());
    std::vector<uint32_t> ranks;
    for (const auto& [word, pages] : pages_of_word_[s]) {
      ranks.clear();
      for (uint32_t page : pages) ranks.push_back(rank[page]);
      std::sort(ranks.begin(), ranks.end());
      std::u16string list;
      // Room for a five-unit number and a blank per page; longer numbers only make the string
      // grow.
      list.reserve(ranks.size() * 6);
      for (uint32_t r : ranks) {
        if (!list.empty()) list += u' ';
        list += numbers_[by_number[r]];
      }
      entries.push_back({&word, std::move(list), static_cast<double>(pages.size()) > limit});
    }
    // The merge below relies on each shard being in ascending order, which the hash table does not
    // give.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return *a.word < *b.word; });
  });
  // The shards' sorted entries merged into one ascending sequence.
  using Cursor = std::pair<std::vector<Entry>::iterator, std::vector<Entry>::iterator>;
  // The comparison is reversed because the standard heap keeps its largest element on top, and the
  // merge needs the smallest word there.
  auto later = [](const Cursor& a, const Cursor& b) { return *b.first->word < *a.first->word; };
  std::vector<Cursor> heap;
  for (std::vector<Entry>& entries : shards)
    if (!entries.empty()) heap.emplace_back(entries.begin(), entries.end());
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty()) {
    // Moves the cursor with the smallest word to the back, where it can be advanced without
    // disturbing the rest of the heap.
    std::pop_heap(heap.begin(), heap.end(), later);
    Cursor& cursor = heap.back();
    Entry& e = *cursor.first;
    // A word lives in one shard only, so keys arrive strictly ascending and the hint at the end
    // makes each insertion constant time on average.
    files.words.emplace_hint(files.words.end(), *e.word, std::move(e.list));
    // A frequent word joins the stop words but also keeps its list in files.words.
    if (e.stop) files.stop_words.insert(*e.word);
    // A used-up shard leaves the heap; otherwise the cursor goes back in under its next word.
    if (++cursor.first == cursor.second) heap.pop_back();
    else std::push_heap(heap.begin(), heap.end(), later);
  }
  return files;
}

namespace {

// Four digits with an optional a or b: "0182" and "0182b" pass, "182" and "0182c" do not.
bool IsProclamationNumber(std::string_view s) {
  if (s.size() != 4 && s.size() != 5) return false;
  for (size_t i = 0; i < 4; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return s.size() == 4 || s[4] == 'a' || s[4] == 'b';
}

bool HasHtmlExtension(const std::string& name) {
  if (name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 5);
  // The cast is needed because tolower is undefined for negative values other than EOF, which a
  // plain char may hold.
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
      // The file must lie in the folder of its first digit: 0182.html counts in folder 0, but in
      // folder 1 it goes to the others.
      if (IsProclamationNumber(stem) && stem[0] == folder[0]) pages.push_back({Utf8ToWide(stem), files->path()});
      else others.push_back(files->path());
    }
    // A folder that cannot be read to its end stops the run, so no index is made from part of the
    // pages.
    if (ec2) throw std::runtime_error(folders->path().string() + ": " + ec2.message());
  }
  if (ec) throw std::runtime_error(html.string() + ": " + ec.message());
  // The path breaks ties between equal numbers, so which file is kept does not depend on the
  // directory order.
  std::sort(pages.begin(), pages.end(), [](const ProclamationPage& a, const ProclamationPage& b) {
    return a.number != b.number ? a.number < b.number : a.path < b.path;
  });
  // Two files of one number ("0182.html" and "0182.HTML"): the program opens one of them; the
  // other is left out and reported.
  std::vector<ProclamationPage> unique;
  for (ProclamationPage& page : pages) {
    // Comparing with the last kept page is enough because equal numbers are neighbours after the
    // sort.
    if (!unique.empty() && unique.back().number == page.number) others.push_back(std::move(page.path));
    else unique.push_back(std::move(page));
  }
  // Directory iteration has no fixed order; sorting makes the reports come in the same order every
  // time.
  std::sort(others.begin(), others.end());
  if (skipped)
    for (const fs::path& path : others) skipped(path);
  return unique;
}

SearchFiles IndexDisc(const fs::path& root, const IndexOptions& options) {
  const std::vector<ProclamationPage> pages = FindProclamationPages(root, options.skipped);
  if (pages.empty())
    throw std::runtime_error(root.string() + ": no proclamation pages in 07_HTML");
  std::vector<std::u16string> numbers;
  numbers.reserve(pages.size());
  // numbers runs parallel to pages, so the index that AddPages hands to the reader picks the
  // matching path.
  for (const ProclamationPage& page : pages) numbers.push_back(page.number);
  // The pages are read and parsed on every core.
  SearchIndexBuilder builder(std::max(1u, std::thread::hardware_concurrency()));
  builder.AddPages(
      numbers,
      [&](size_t i) {
        // This runs on several threads at once and only reads pages, so it needs no lock.
        const fs::path& path = pages[i].path;
        try {
          return ExtractPageText(ReadWholeFile(path));
        } catch (const std::runtime_error& e) {
          const std::string what = e.what();
          // ReadWholeFile names the file itself; a decoding error does not.
          throw std::runtime_error(what.rfind(path.string(), 0) == 0 ? what : path.string() + ": " + what);
        }
      },
      options.progress);
  return builder.Build(options.stop_words, options.stop_share);
}

std::vector<std::u16string> ReadStopWordFile(const fs::path& path) {
  std::string bytes = ReadWholeFile(path);
  // A UTF-8 byte-order mark would otherwise become part of the first word.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  std::vector<std::u16string> words;
  size_t start = 0;
  // Equality is allowed: a file ending in a line break takes one more round with an empty rest,
  // then start passes the size and the loop ends.
  while (start <= bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    std::u16string word = TrimWide(Utf8ToWide(std::string_view(bytes).substr(start, end - start)));
    // Drops blank lines and the empty piece between CR and LF: "the\r\nof" splits into "the", ""
    // and "of".
    if (!word.empty()) words.push_back(std::move(word));
    start = end + 1;
  }
  return words;
}
