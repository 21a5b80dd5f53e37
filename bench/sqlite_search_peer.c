/* The peer of the first-search benchmark: the same AND-of-substrings query as
 * `verbaluce-cd search`, answered by SQLite over an FTS5 trigram index of the same words and
 * number lists (made by first_search_bench), as a small program on libsqlite3 alone.
 *
 *   sqlite_search_peer DB TERM...
 *
 * Prints the hits as the tool does: number, a blank and the title (or the text of a number
 * without a title), one a line, in ascending order of the numbers. The terms are taken as given
 * (upper case, no stop words). Exit status 0 with hits, 1 without, 2 on an error. */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Fail(sqlite3* db, const char* what) {
  fprintf(stderr, "sqlite_search_peer: %s: %s\n", what, db ? sqlite3_errmsg(db) : "out of memory");
  sqlite3_close(db);
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: sqlite_search_peer DB TERM...\n", stderr);
    return 2;
  }
  sqlite3* db = NULL;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) return Fail(db, argv[1]);
  /* One term's numbers: the postings of every word that holds the term; the hits are the
     numbers of every term. */
  static const char kTerm[] =
      "SELECT DISTINCT number FROM postings WHERE word IN (SELECT rowid FROM words WHERE words MATCH ?)";
  const int terms = argc - 2;
  size_t size = 256 + (size_t)terms * (sizeof kTerm + 16);
  char* sql = malloc(size);
  if (!sql) return Fail(NULL, "memory");
  strcpy(sql, "SELECT h.number, COALESCE(t.title, (SELECT text FROM texts WHERE name = 'sNotYetTranslated')) FROM (");
  for (int i = 0; i < terms; ++i) {
    if (i > 0) strcat(sql, " INTERSECT ");
    strcat(sql, kTerm);
  }
  strcat(sql, ") h LEFT JOIN titles t ON t.number = h.number ORDER BY h.number");
  sqlite3_stmt* query = NULL;
  if (sqlite3_prepare_v2(db, sql, -1, &query, NULL) != SQLITE_OK) return Fail(db, "prepare");
  free(sql);
  for (int i = 0; i < terms; ++i) {
    /* Each term as an FTS5 phrase: a substring of the word. */
    const size_t length = strlen(argv[2 + i]);
    char* phrase = sqlite3_malloc64(length + 3);
    if (!phrase) return Fail(db, "memory");
    phrase[0] = '"';
    memcpy(phrase + 1, argv[2 + i], length);
    phrase[length + 1] = '"';
    phrase[length + 2] = '\0';
    sqlite3_bind_text(query, i + 1, phrase, -1, sqlite3_free);
  }
  int hits = 0, rc;
  while ((rc = sqlite3_step(query)) == SQLITE_ROW) {
    printf("%s %s\n", (const char*)sqlite3_column_text(query, 0), (const char*)sqlite3_column_text(query, 1));
    ++hits;
  }
  if (rc != SQLITE_DONE) return Fail(db, "step");
  sqlite3_finalize(query);
  sqlite3_close(db);
  return hits > 0 ? 0 : 1;
}
