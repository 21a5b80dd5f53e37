// The program texts of this (Italian) edition, and the disc paths that differ from edition to
// edition. In the texts a line break is written as line feed followed by carriage return. A %s
// is replaced by one string argument (FormatText).
//
// Texts shown to the user are wide strings; disc paths are narrow strings. The table never
// changes and may be read from any thread.
#pragma once

#include <string>
#include <string_view>

// The number goes in as text: with "70" FormatText gives "La Comunicazione numero 70 non è stata
// ...". The placeholder has to be %s, because any other printf form, such as %d, would be left
// standing in the message.
inline constexpr std::u16string_view sProclamationMissing =
    u"La Comunicazione numero %s non è stata ancora tradotta oppure è andata perduta. La preghiamo di scegliere un’altra Comunicazione.";
// Belongs to the step before the hand-over: it blames a dirty CD or a full hard disk, while
// sPrintNotHandedOver blames a missing printer or PDF program. Swapped, they would send the user
// after the wrong cause.
inline constexpr std::u16string_view sPrintNotPrepared =
    u"La Comunicazione numero %s non ha potuto essere preparata per la stampa. Probabilmente il Suo CD ha delle impurità oppure il disco del Suo computer è pieno. La preghiamo di pulire il CD, di controllare lo spazio libero sul disco e di provare di nuovo.";
inline constexpr std::u16string_view sPrintNotHandedOver =
    u"La Comunicazione numero %s non ha potuto essere stampata. La preghiamo di controllare che sul Suo computer siano installati una stampante e un programma per leggere i file PDF (per esempio l’Adobe Reader gratuito) e di provare di nuovo.";
// OpenVerifiedDocument fills in the bare file name, so "02_Contents\Content.pdf" appears as
// „Content.pdf“. The quotation marks are part of the text; the argument comes without them.
inline constexpr std::u16string_view sDocumentNotOpened =
    u"Il documento „%s“ non ha potuto essere aperto. La preghiamo di controllare che sul Suo computer sia installato un programma per aprirlo: un navigatore Internet per le pagine HTML, un programma per leggere i file PDF (per esempio l’Adobe Reader gratuito) per i documenti PDF.";
// Has no placeholder, unlike sProclamationMissing: FormatText would return it unchanged and the
// number would be lost.
inline constexpr std::u16string_view sNotYetTranslated = u"La Comunicazione non è stata ancora tradotta";
inline constexpr std::u16string_view sErrorCaption = u"Si è manifestato un errore !";
// The breaks fall in the middle of sentences, each after a space. Whoever joins the lines again
// removes only the \n\r and keeps that space between the words.
inline constexpr std::u16string_view sReadError =
    u"La Comunicazione scelta non ha potuto essere letta. \n\rProbabilmente il Suo CD ha delle impurità. La preghiamo \n\rdi pulire la parte inferiore del CD con un panno senza \n\rpelucchi e provare di nuovo.";
inline constexpr std::u16string_view sSearchTermsTooCommon =
    u"Questi concetti di ricerca non possono essere utilizzati per una ricerca. \n\rContengono delle parole che compaiono praticamente in tutti i documenti. \n\rPerciò l’esito della ricerca sarebbe inutilizzabile. \n\rresult useless.";
inline constexpr std::u16string_view sNothingFound =
    u"Non abbiamo potuto trovare i Suoi concetti di ricerca. La preghiamo di indicare concetti di ricerca più generali e controlli le Sue indicazioni su errori di calligrafia. Dopo provi di nuovo.";
// The argument is what the user searched for. FormatText does not look again at what it has
// inserted, so a search for "%s" is shown as typed. The ‚E’ is the Italian "and": a document has
// to contain all the terms.
inline constexpr std::u16string_view sFulltextResultIntro =
    u"La Sua ricerca per '%s' ha dato i seguenti risultati. Questa lista contiene tutte le Comunicazioni che contengono TUTTI i concetti di ricerca (ricerca ‚E’) Una doppia cliccata su  un titolo apre la Comunicazione desiderata.";
// Takes one argument as well; a second %s added here would stay visible, since FormatText replaces
// only the first.
inline constexpr std::u16string_view sTopicResultIntro =
    u"La Sua ricerca per '%s' è stata trovata nei seguenti libretti tematici. Questa lista contiene tutte le Comunicazioni, che contengono tutti i concetti di ricerca menzionati ( Ricerca ‚E’)Scelga un libro ed apra il documento con una doppia cliccata.";
inline constexpr std::u16string_view sSearchResult = u"Esito di ricerca";
inline constexpr std::u16string_view sFulltextSearchTitle = u"Ricerca dell’intero testo";
inline constexpr std::u16string_view sTopicSearchTitle = u"Ricerca nei libretti tematici";
inline constexpr std::u16string_view sBookletDescription = u"Descrizione del libretto tematico";
inline constexpr std::u16string_view sMatchingProclamations = u"Comunicazioni adeguate";
inline constexpr std::u16string_view sWindow = u"Finestra";
inline constexpr std::u16string_view sAnnouncements = u"Annunci";
inline constexpr std::u16string_view sPrint = u"Stampare";
// The six status texts from here on are in English in this edition too. The four dots belong to
// each text, so a comparison has to include them.
inline constexpr std::u16string_view sStatusVerifyingCD = u"Verifying CD....";
inline constexpr std::u16string_view sStatusReadingFileSystem = u"Reading File System....";
inline constexpr std::u16string_view sStatusDecrypting = u"Decrypting Setup....";
inline constexpr std::u16string_view sStatusUnpacking = u"Unpacking File Information....";
inline constexpr std::u16string_view sStatusReadingInfo = u"Reading File Information....";
inline constexpr std::u16string_view sStatusVerifyingInstallation = u"Verifying Installation....";
// sChangedFileNotice quotes this caption to point the user to the window, so the two have to
// change together.
inline constexpr std::u16string_view sWrongCDCaption = u"CD sbagliato";
// The same sentence, with a full stop, opens sWrongCDInformation; a new wording is needed in both
// places.
inline constexpr std::u16string_view sWrongCDHeading =
    u"Questo CD è stato o modificato da  un terzo oppure danneggiato";
// The rights holder, address and names below are invented placeholders of this edition.
inline constexpr std::u16string_view sWrongCDInformation =
    u"Questo CD è stato o modificato da  un terzo oppure danneggiato.\n\r"
    u"\n\r"
    u"La presentazione e il software „Verbaluce“ sono protetti dalla legge sul diritto d’autore. "
    u"Titolare dei diritti:\n\r"
    u"\n\r"
    u"Circolo di Amici Lucerna Immaginaria (dati fittizi)\n\r"
    u"Via dell’Esempio 0\n\r"
    u"00000 Città Inventata\n\r"
    u"GERMANIA\n\r"
    u"\n\r"
    u"Il nostro circolo di amici non desidera offrire documenti manipolati. Con il pulsante sul bordo "
    u"inferiore di questa finestra può stampare un modulo d’ordinazione; se lo invia all’indirizzo "
    u"sopra indicato, riceverà presto e gratuitamente un CD nuovo e senza difetti.\n\r"
    u"Ci scusiamo per l’inconveniente.\n\r"
    u"\n\r"
    u"Circolo di Amici Lucerna Immaginaria,\n\r"
    u"  Anna Esempio e Marco Fittizio";
// The reader named here is the one whose installer sAcrobatInstaller points to.
inline constexpr std::u16string_view sOrderFormHint =
    u"Se il modulo dell’ordinazione non si apre, la preghiamo di installare l’Adobe Reader gratuito.";
inline constexpr std::u16string_view sInstallAcrobat = u"Install Adobe Reader";
inline constexpr std::u16string_view sPrintOrderForm = u"Stampare il modulo per l’ordinazione";
inline constexpr std::u16string_view sCloseWindow = u"Chiudere la finestra";
// Sends the user to the address in sWrongCDInformation instead of repeating it, so a change of
// address is made only there.
inline constexpr std::u16string_view sChangedFileNotice =
    u"Anche questo file del CD è stato modificato e perciò non viene aperto. Per ricevere un CD nuovo e senza difetti, la preghiamo di scrivere all’indirizzo indicato nella finestra „CD sbagliato“.";

// Disc paths of this edition (narrow, relative to the disc root).
inline constexpr std::string_view sAcrobatInstaller = "01_Readme\\AdbeRdr812_it_IT.exe";
// The doubled backslash is C++ spelling; the string holds one. These paths are plain ASCII, which
// is the same in Windows-1252 and UTF-8. An accented letter would have to be stored as its
// Windows-1252 byte, because the resolver converts from that code page.
inline constexpr std::string_view sContentPdf = "02_Contents\\Content.pdf";
inline constexpr std::string_view sIntroductionPdf = "02_Contents\\Introduction.pdf";
inline constexpr std::string_view sOrderFormPdf = "02_Contents\\OrderForm.IT.pdf";
// ProclamationPagePath writes the folder name "07_HTML" out itself, so renaming the folder means
// changing both.
inline constexpr std::string_view sThemesOverviewHtml = "07_HTML\\themes_overview.html";
// Has no trailing separator: a name joined to it needs one first, as WithSlash adds it, giving
// "05_Vellaro\".
inline constexpr std::string_view sCollectionFolder = "05_Vellaro";
// Repeats sCollectionFolder as its first component; nothing ties the two together, so they are
// changed by hand in step.
inline constexpr std::string_view sBookletFolder = "05_Vellaro\\Theme Booklets";
// A bare file name without a folder: resolved as it stands, it would be looked for directly in the
// disc's root.
inline constexpr std::string_view sAllProclamationsPdf = "All Proclamations.pdf";

// The text with its first %s replaced by the argument.
std::u16string FormatText(std::u16string_view format, std::u16string_view argument);
