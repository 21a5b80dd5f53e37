// The index builder reads and parses pages on several threads: whatever their number, the search
// files must be those of adding the pages one by one, progress must count up page by page, and
// a failing read must end the build with the error of the first failing page.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "corpus/corpus_generator.h"
#include "search_index.h"

namespace {

struct Pages {
  std::vector<std::u16string> numbers;
  std::vector<PageText> texts;
};

// Pages of a generated corpus, some without a title, with words repeated within a page and
// across pages, accented letters and apostrophes.
const Pages& ThePages() {
  static const Pages pages = [] {
    Pages p;
    corpus::CorpusOptions options;
    options.proclamations = 400;
    options.wordsPerProclamation = 150;
    for (const corpus::Proclamation& c : corpus::GenerateCorpus(options)) {
      p.numbers.push_back(c.number);
      p.texts.push_back({c.title, c.title + u"\n" + c.body + u" l’amore L'ANIMA perché"});
    }
    return p;
  }();
  return pages;
}

SearchFiles OneByOne(const Pages& pages) {
  SearchIndexBuilder builder;
  for (size_t i = 0; i < pages.numbers.size(); ++i) builder.AddPage(pages.numbers[i], pages.texts[i]);
  return builder.Build({u"che"}, 0.3);
}

TEST(IndexBuilder, ParallelPagesGiveTheFilesOfAddingThemOneByOne) {
  const Pages& pages = ThePages();
  const SearchFiles expected = OneByOne(pages);
  ASSERT_GT(expected.words.size(), 1000u);
  ASSERT_GT(expected.stop_words.size(), 2u);
  for (unsigned threads : {1u, 2u, 5u, 16u}) {
    SCOPED_TRACE(threads);
    SearchIndexBuilder builder(threads);
    std::vector<size_t> progress;
    builder.AddPages(pages.numbers, [&](size_t i) { return pages.texts[i]; },
                     [&](size_t done, size_t total) {
                       EXPECT_EQ(total, pages.numbers.size());
                       progress.push_back(done);
                     });
    const SearchFiles files = builder.Build({u"che"}, 0.3);
    EXPECT_EQ(files.words, expected.words);
    EXPECT_EQ(files.titles, expected.titles);
    EXPECT_EQ(files.stop_words, expected.stop_words);
    EXPECT_EQ(files.page_count, expected.page_count);
    ASSERT_EQ(progress.size(), pages.numbers.size());
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_EQ(progress[i], i + 1);
  }
}

TEST(IndexBuilder, PagesAddedAfterOthersKeepTheirNumbers) {
  const Pages& pages = ThePages();
  const size_t half = pages.numbers.size() / 2;
  SearchIndexBuilder builder(4);
  for (size_t i = 0; i < half; ++i) builder.AddPage(pages.numbers[i], pages.texts[i]);
  const std::vector<std::u16string> rest(pages.numbers.begin() + static_cast<std::ptrdiff_t>(half), pages.numbers.end());
  builder.AddPages(rest, [&](size_t i) { return pages.texts[half + i]; });
  const SearchFiles files = builder.Build({u"che"}, 0.3);
  EXPECT_EQ(files.words, OneByOne(pages).words);
  EXPECT_THROW(builder.AddPage(pages.numbers[half], pages.texts[half]), std::invalid_argument);
}

TEST(IndexBuilder, AFailingReadEndsTheBuildWithTheFirstFailingPage) {
  const Pages& pages = ThePages();
  for (unsigned threads : {1u, 3u, 16u}) {
    SCOPED_TRACE(threads);
    SearchIndexBuilder builder(threads);
    std::string message = "(no error)";
    try {
      builder.AddPages(pages.numbers, [&](size_t i) {
        if (i == 37 || i == 38 || i == 300) throw std::runtime_error("page " + std::to_string(i));
        return pages.texts[i];
      });
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    EXPECT_EQ(message, "page 37");
    EXPECT_EQ(builder.PageCount(), 0u);
  }
}

}  // namespace
