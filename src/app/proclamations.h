// Proclamations by number: the page of a number on the disc, the proclamation archive
// "05_Vellaro\data.zip" of the start window, printing a proclamation from it, the clean-up of
// the printed copies, and the start window's document commands.
//
// Printed copies are written only into the private temporary folder (GetTempDir), each print
// under a name of its own, and nothing derived from a typed number or an entry name can create,
// rename or delete a file outside that folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <memory>
#include <optional>
#include <vector>

#include "base/zip_reader.h"

// Shows a short notice to the user (the window implements it with ShowNotice).
using NoticeFunction = std::function<void(const std::u16string&)>;

// The typed number trimmed (code units 0 to 32 at both ends), padded with "0" in front to 4
// characters, and with one more "0" when it then ends in "a" or "b" and is shorter than 5.
std::u16string NormalizeProclamationNumber(std::u16string_view text);

// The proclamation archive, read without a password. Open, OpenLocated and Locate may throw as
// documented; Close, the destructor and the moves never throw. Not copyable.
//
// The start window does not open the archive while it starts: opening reads the whole central
// directory, which is slow on a large archive. It checks cheaply that the archive can be opened
// (Locate) and opens it at the first print (OpenLocated).
class ProclamationArchive {
 public:
  ProclamationArchive() = default;
  ProclamationArchive(const ProclamationArchive&) = delete;
  ProclamationArchive& operator=(const ProclamationArchive&) = delete;
  ProclamationArchive(ProclamationArchive&&) noexcept = default;
  ProclamationArchive& operator=(ProclamationArchive&&) noexcept = default;

  // Opens the archive at a native path, closing one opened or located before. Throws Error with
  // the message "Cannot open archive FULLPATH: REASON" (UTF-8; the reason is the ZIP reader's,
  // such as "No such file" or "Not a zip archive") when the file is missing, empty (0 bytes),
  // unreadable or not a ZIP archive.
  void Open(const std::filesystem::path& native_path);

  // Takes the archive at a native path for OpenLocated, closing one opened or located before,
  // after a check that reads only its end: it must be a regular file (links followed) whose last
  // 65,557 bytes hold the end record of a ZIP archive. Throws Error "Cannot open archive
  // FULLPATH: REASON" with the reason that Open would give for the same file ("No such file",
  // "Not a zip archive", "Operation not supported" for a folder, "Can't open file: REASON"
  // otherwise, "Invalid argument" for a pipe or a device); the archive is then not taken.
  void Locate(const std::filesystem::path& native_path);

  // Opens the archive that Locate took, on the first call after it; later calls do nothing.
  // Throws Open's Error when that fails, once: the archive then stays closed.
  void OpenLocated();

  void Close() noexcept;
  bool IsOpen() const noexcept { return reader_ != nullptr; }
  // Taken by Locate and not yet opened.
  bool IsLocated() const noexcept { return located_.has_value(); }

  // The entry names as stored (narrow, the code page of the disc), in archive order; read once,
  // when the archive is opened.
  const std::vector<std::string>& EntryNames() const noexcept { return names_; }

  // The open archive's reader, for an extraction that may outlive the archive's Close (a print
  // in progress): it is used by one thread at a time, and only for extraction once open.
  std::shared_ptr<const ZipReader> SharedReader() const noexcept { return reader_; }

 private:
  std::shared_ptr<const ZipReader> reader_;
  std::vector<std::string> names_;
  std::optional<std::filesystem::path> located_;
};

// The disc-relative name of the start window's archive: sCollectionFolder + "\data.zip".
std::string ProclamationArchiveName();
// Its native path: the current directory joined with that name through the path boundary.
std::filesystem::path ProclamationArchivePath();

// cmdSearchRevelationExecute: opens the page of the normalized number through OpenDocument;
// when the page does not exist, shows sProclamationMissing with the typed text trimmed.
void OpenProclamation(std::u16string_view field_text, const NoticeFunction& show_notice);

// Prints proclamation number (as typed) from the archive (nullptr or closed: none open):
//  1. looks the number up among the entry names, ignoring ASCII case; none: the notice
//     sProclamationMissing with the number trimmed, result false;
//  2. once the disc's archive (ProclamationArchiveName) has passed its check before use
//     (UseAfterCheck; perhaps later), extracts the entry found, and only that one, off the main
//     thread with the status window's meter, afresh into a new file of the temporary folder:
//     temp + "qz" + number + ".pdf", or when that name is taken (another run's copy, or one
//     of this run still in use) "qz" + number + "-2.pdf", "-3.pdf", ...; an existing file is
//     never replaced or printed;
//  3. hands the full path of that copy to the shell's "print" verb, working directory temp;
//  4. result true (the print is on its way; an archive that fails its check prints nothing).
// When the copy cannot be made (damaged data, a full disk, no usable temporary folder) the notice
// sPrintNotPrepared, and when the desktop does not take it (no printer, no program for PDF files)
// sPrintNotHandedOver, each with the number trimmed; a copy that was not handed over is removed.
// A number that is not a plain file name (a separator, "." or "..") prints nothing, result
// false. Does not consult CheckFailed.
bool PrintProclamation(const ProclamationArchive* archive, std::u16string_view number,
                       const NoticeFunction& show_notice);

// FormClose step 2: deletes the copies that this run's prints have made, and no other file; what
// cannot be deleted stays, silently. A print still in progress makes no copy afterwards and shows
// no notice.
void DeletePrintedCopies();

// The document commands of the start window, each one OpenDocument of its start-window document
// (start_documents.h).
void InstallAcrobat();         // cmdInstallAcrobatExecute: AcrobatInstaller
void InstallSoftware();        // InstallCDClick: SetupProgram
void OpenContent();            // cmdContentExecute: Content
void OpenIntroduction();       // cmdIntroductionExecute: Introduction
void OpenOrderForm();          // cmdOrderFormExecute: OrderForm
void OpenAllProclamations();   // cmdAllProclamationsExecute: AllProclamations
void OpenThemesOverview();     // cmdThemesOverviewExecute: ThemesOverview
void OpenSearchExplanation();  // OvcURL1Click: SearchExplanation
