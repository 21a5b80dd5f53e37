// The documents and installers that the start window's commands open or run, by their disc
// paths: one table for the commands and for the verification, which fails a run when one of these
// files is on the disc without being in the registry. Every document that the window opens is a
// row here; its command names it by its StartDocument.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/autorun_resource.h"
#include "base/enum_table.h"

enum class StartDocument {
  SetupProgram,       // InstallCDClick
  AcrobatInstaller,   // cmdInstallAcrobatExecute
  Content,            // cmdContentExecute
  Introduction,       // cmdIntroductionExecute
  OrderForm,          // cmdOrderFormExecute
  AllProclamations,   // cmdAllProclamationsExecute
  ThemesOverview,     // cmdThemesOverviewExecute
  SearchExplanation,  // OvcURL1Click
  kCount              // not a document: the number of them
};

struct StartDocumentRow {
  StartDocument id;
  std::string_view path;  // relative to the disc's root, in the code page, "\" between folders
};

inline constexpr StartDocumentRow kStartDocuments[] = {
    {StartDocument::SetupProgram, "setup.exe"},
    {StartDocument::AcrobatInstaller, sAcrobatInstaller},
    {StartDocument::Content, sContentPdf},
    {StartDocument::Introduction, sIntroductionPdf},
    {StartDocument::OrderForm, sOrderFormPdf},
    // sAllProclamationsPdf in the collection folder sCollectionFolder (checked below).
    {StartDocument::AllProclamations, "05_Vellaro\\All Proclamations.pdf"},
    {StartDocument::ThemesOverview, sThemesOverviewHtml},
    {StartDocument::SearchExplanation, "09_data\\index.html"},
};

inline constexpr std::string_view StartDocumentPath(StartDocument document) {
  return kStartDocuments[IndexOf(document)].path;
}

namespace start_documents_check {

constexpr bool IsInFolder(std::string_view path, std::string_view folder, std::string_view name) {
  return path.size() == folder.size() + 1 + name.size() && path.starts_with(folder) && path[folder.size()] == '\\' &&
         path.ends_with(name);
}

}  // namespace start_documents_check

static_assert(IsTableOf<StartDocument>(kStartDocuments),
              "kStartDocuments: a row for every StartDocument, in its order");
static_assert(start_documents_check::IsInFolder(StartDocumentPath(StartDocument::AllProclamations), sCollectionFolder,
                                                sAllProclamationsPdf),
              "the document of all proclamations lies in the collection folder");
