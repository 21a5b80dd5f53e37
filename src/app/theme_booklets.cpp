/*
 * Turns a compile-time table of booklet numbers and titles into the list that the booklet menu and
 * the opening of a booklet share. BuildThemeBooklets derives a file path for each row and
 * publishes the finished list in ThemeBooklets, so it has to run before the menu entries are made.
 * BookletMenuEntries walks that list and gives out positions counted from 1 as tags; OpenBookletAt
 * turns such a tag back into an entry and its file. Row order therefore decides both the submenu
 * and the tag of a booklet, and the printed number decides neither.
 */
#include "app/theme_booklets.h"

#include <cstddef>

#include "base/autorun_resource.h"
#include "base/cd_paths.h"
#include "base/check_failed.h"
#include "base/codepage.h"
#include "base/termination.h"

// Stays null until the list is complete; the functions below take null to mean that there is no
// catalogue. The const vector keeps entries and positions fixed once menu tags refer to them.
std::unique_ptr<const std::vector<singleBook>> ThemeBooklets;

// Element i belongs to the submenu for which BookletSubmenuIndex returns i, so the order here must
// match that function. The views point at string literals and stay valid for the whole run.
const std::array<std::u16string_view, BookletSubmenuCount> BookletSubmenuCaptions = {
    u"Libretti tematici 1-25",    u"Libretti tematici 26-50",  u"Libretti tematici 51-75",
    u"Libretti tematici 76-100",  u"Libretti tematici 100-125", u"Libretti tematici 126-",
};

// The arguments are taken by value and moved into the members, so temporaries, as
// BuildThemeBooklets passes them, cost no second copy of the text.
singleBook::singleBook(std::string number, std::u16string title, std::string file_name)
    : Number(std::move(number)), Title(std::move(title)), FileName(std::move(file_name)) {}

namespace {

// Holds views on string literals only, which lets the whole table be constexpr. An empty
// file_name, written {} in the rows, selects the name made by RuleFileName; a filled one is used
// exactly as it stands, extension included.
struct CatalogueRow {
  // Must be plain ASCII, because RuleFileName widens it character by character without a code
  // page. It is text and not an integer, since part numbers such as "70/1" occur.
  std::string_view number;
  // Serves as menu text and, in rows without a file_name, also as the source of the file name.
  // Changing a quote, a blank or the spelling here therefore changes which file is opened; to
  // alter only the menu text, put the present file name into file_name.
  std::u16string_view title;
  // The file name in the booklet folder where it does not follow from number and title.
  std::u16string_view file_name;
};

// The booklets in menu order.
constexpr CatalogueRow kCatalogue[] = {
    {"2", u"DIO PARLA ANCORA OGGI", {}},
    {"3", u"La Questione su Dio", {}},
    {"4", u"IL PROBLEMA CRISTO", {}},
    {"5", u"IL SEGRETO UOMO", {}},
    {"6", u"IL PIANO DI SALVEZZA DI DIO", {}},
    {"7", u"L’Amore – Il Comandamento più sublime", {}},
    {"8", u"TU FRA DUE MONDI Parte 1", {}},
    {"9", u"TU FRA DUE MONDI Parte 2", {}},
    {"10", u"DIO RISOLVE LE NOSTRE QUESTIONI DELLO SPAZIO", {}},
    {"11", u"L’ANIMA NELL’ALDILA’ Parte 1", {}},
    {"12", u"L’ANIMA NELL’ALDILA’ Parte 2", {}},
    {"13", u"L’ANIMA NELL’ALDILA’ Parte 3", {}},
    {"14", u"PERCHE’ DEVO SOFFRIRE?", {}},
    {"15", u"COME POSSO GUARIRE ?", {}},
    {"16", u"FALSI PROFETI", {}},
    {"17", u"DIO E LE CHIESE 1. Parte", {}},
    {"18", u"DIO E LE CHIESE 2. Parte", {}},
    {"19", u"LA CHIESA DI CRISTO", {}},
    {"20", u"INCARNAZIONE – RE-INCARNAZIONE", {}},
    {"21", u"LA VOCE INTERIORE", {}},
    {"22", u"SUL GIUSTO PREGARE", {}},
    {"23", u"I PRE-ADAMITICI L‘UOMO ANTECEDENTE LO SVILUPPO", {}},
    {"24", u"ADAMO", {}},
    {"25", u"INTELLETTO - SAPERE - CONOSCENZA", {}},
    {"26", u"LA FACOLTA’ DI PENSARE ED I PENSIERI", {}},
    {"27", u"LA LIBERTA’ DELLA VOLONTA’ Parte 1", {}},
    {"28", u"LA LIBERTA’ DELLA VOLONTA’ Parte 2", {}},
    {"29", u"FEDE – MISCREDENZA - SUPERSTIZIONE", {}},
    {"30", u"CORPO - ANIMA - SPIRITO", {}},
    {"31", u"L’AUTO SUPERAMENTO 1. Parte", {}},
    {"32", u"L’AUTO SUPERAMENTO 2. Parte", {}},
    {"33", u"LA RINASCITA SPIRITUALE", {}},
    {"34", u"LA FIGLIOLANZA DI DIO", {}},
    {"35", u"L’ORIGINE DEL MALE", {}},
    {"36", u"L’INTERVENTO DI DIO", {}},
    {"37", u"LO SVOLGIMENTO DELLA CATASTROFE", {}},
    {"38", u"LA LOTTA DI FEDE", {}},
    {"39", u"IL PRECURSORE DI CRISTO", {}},
    {"40", u"L’ANTICRISTO", {}},
    {"41", u"IL RITORNO DI CRISTO", {}},
    {"42", u"LA RIMOZIONE", {}},
    {"43", u"LA TRASFORMAZIONE DELLA TERRA", {}},
    {"44", u"LA NUOVA RELEGAZIONE", {}},
    {"45", u"LA NUOVA TERRA", {}},
    {"46", u"PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 1", {}},
    {"47", u"PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 2",
     u"47 PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 1.pdf"},
    {"48", u"PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 3",
     u"48 PER I DISCEPOLI DELLA FINE DEL TEMPO Parte 1.pdf"},
    {"49", u"I SEGNI DELLA FINE DEL TEMPO", {}},
    {"50", u"E’ INIZIATA LA FINE DEL TEMPO?", {}},
    {"51", u"COSI’ SUCCEDERA’", {}},
    {"52", u"LA CHIAMATA DI DIO AL MONDO MORENTE", {}},
    {"53", u"LA VERA PATRIA", {}},
    {"54", u"IL BUON PASTORE", {}},
    {"55", u"“MA AVETE BEN UN PADRE!”", {}},
    {"56", u"DIO DONA LA SUA GRAZIA AGLI UMILI", {}},
    {"57", u"DIO CORREGGE DOTTRINE ERRATE ED ERRORI 1.Parte", {}},
    {"58", u"DIO CORREGGE DOTTRINE ERRATE ED ERRORI 1.Parte", {}},
    {"59", u"DIO CORREGGE DOTTRINE ERRATE ED ERRORI 2.Parte", {}},
    {"60", u"DIO CORREGGE DOTTRINE ERRATE ED ERRORI 3.Parte", {}},
    {"61", u"DIO CORREGGE DOTTRINE ERRATE ED ERRORI 4.Parte", {}},
    {"62", u"DIO CORREGGE DOTTRINE ERRATE ED ERRORI 5.Parte", {}},
    {"63", u"UNA LUCE VENNE SULLA TERRA", {}},
    {"64", u"ASCOLTATE LA VOCE INTERIORE 1. Parte", {}},
    {"65", u"ASCOLTATE LA VOCE INTERIORE 2. Parte", {}},
    {"66", u"LE PROMESSE DI GESU’ “Come misurate, sarà misurato a voi!”", {}},
    {"67", u"L’ASTUZIA E LA PERFIDIA DELL’AVVERSARIO", {}},
    {"68", u"NESSUNO PUO’ SALVARE SE’ STESSO - LA REDENZIONE SOLTANTO ATTRAVERSO GESU’",
     u"68 NESSUNO PUO’ SALVARE SE’ STESSO - LA REDENZIONE SOLTANTO ATTRAVERSO GESU’ CRISTO.pdf"},
    {"69", u"IL PERCORSO DELLA VITA SECONDO IL DESTINO", {}},
    {"70/1", u"IL RITORNO A DIO Parte 1", {}},
    {"70/2", u"IL RITORNO A DIO Parte 2", {}},
    {"70/3", u"IL RITORNO A DIO Parte 3", {}},
    {"70/4", u"IL RITORNO A DIO Parte 4", {}},
    {"70/5", u"IL RITORNO A DIO Parte 5", {}},
    {"70/6", u"IL RITORNO A DIO Parte 6", {}},
    {"70/7", u"IL RITORNO A DIO Parte 7", {}},
    {"70/8", u"IL RITORNO A DIO Parte 8", {}},
    {"71/1", u"GESU’ HA DETTO.... “La tua fede ti ha salvato!”", {}},
    {"71/2", u"GESU’ HA DETTO.... “Se non diventate come i bambini!”", {}},
    {"71/3", u"GESU’ HA DETTO.... “Vegliate e pregate!”", {}},
    {"71/4", u"GESU’ HA DETTO.... “Venite a Me!”", {}},
    {"71/5", u"GESU’ HA DETTO.... “Non temete, credete solamente!”", {}},
    {"71/6", u"GESU’ HA DETTO.... “Siate attivi nell’amore”", {}},
    {"72", u"LASCIATI GUIDARE !", {}},
    {"73/1", u"Ammonimenti ed Avvertimenti", {}},
    {"73/4", u"Ammonimenti ed Avvertimenti", {}},
    {"74", u"IL PADRE NOSTRO", {}},
    {"75", u"INTIMO LEGAME CON GESU’ CRISTO", {}},
    {"76", u"GESU’ CRISTO E’ LA VIA, LA VERITA’ E LA VITA", {}},
    {"77", u"I DIECI COMANDAMENTI", {}},
    {"78", u"SULL’ESSERE DI DIO", {}},
    {"79", u"LA CREAZIONE SPIRITUALE Primordiale - LA CADUTA DI LUCIFERO E DEGLI SPIRITI Primordiali", {}},
    {"80", u"PREVISIONI - La decadenza spirituale e l’incendio mondiale", {}},
    {"81", u"GESU’ CRISTO COME UOMO E COME DIO", {}},
    {"82", u"LE BEATITUDINI", {}},
    {"83", u"QUAL’ E’ LO SCOPO ED IL SENSO DELLA VITA TERRENA ?", {}},
    {"84", u"IL PIANO DI DIO DI SALVEZZA E DI RIMPATRIO", {}},
    {"85", u"GESU’ CRISTO E’ LA LUCE DEL MONDO", {}},
    {"86", u"EPOCHE DI REDENZIONE - TEMPO E SPAZIO - ETERNITA’", {}},
    {"87", u"PREVISIONI CATASTROFI E SCIAGURE", {}},
    {"88", u"AIUTANTI NEL E DALL’ALDILA’", {}},
    {"89", u"LE COSTELLAZIONI", {}},
    {"90/1", u"OPERAI NELLA VIGNA DI GESU’ Parte 1", {}},
    {"90/2", u"OPERAI NELLA VIGNA DI GESU’ Parte 2", {}},
    {"90/3", u"OPERAI NELLA VIGNA DI GESU’ Parte 3", {}},
    {"90/4", u"OPERAI NELLA VIGNA DI GESU’ Parte 4", {}},
    {"90/5", u"OPERAI NELLA VIGNA DI GESU’ Parte 5", {}},
    {"90/6", u"OPERAI NELLA VIGNA DI GESU’ Parte 6", {}},
    {"90/7", u"OPERAI NELLA VIGNA DI GESU’ Parte 7", {}},
    {"90/8", u"OPERAI NELLA VIGNA DI GESU’ Parte 8", {}},
    {"90/9", u"OPERAI NELLA VIGNA DI GESU’ Parte 9", {}},
    {"91", u"CONFIDA IN GESU’ CRISTO !", {}},
    {"92", u"L’ORIGINE E LA TRASFORMAZIONE DELLA CREAZIONE MATERIALE", {}},
    {"93", u"GESU’ CRISTO E’ IL BUON PASTORE", {}},
    {"94", u"L’AGIRE DELLO SPIRITO DI DIO", {}},
    {"95", u"LO SPIRITISMO", {}},
    {"96", u"BADATE AI SEGNI DEL TEMPO !", {}},
    {"97", u"Il SOLE - LA LUNA - LA TERRA", {}},
    {"98", u"PREVISIONI - Cambiamenti cosmici", {}},
    {"99", u"L’OPERA DI REDENZIONE DI GESU’ CRISTO", {}},
    {"100", u"LO SVILUPPO VERSO L’ALTO NELLE CREAZIONI", {}},
    {"101", u"GESU’ CRISTO E’ LA PORTA PER LA VITA", {}},
    {"102", u"CORREZIONE DI UN ERRORE SUL PARLARE NELLE LINGUE", {}},
    {"103", u"LA POSSESSIONE", {}},
    {"104", u"PECCATO E PERDONO 1. Parte", {}},
    {"105", u"PECCATO E PERDONO 2. Parte", {}},
    {"106", u"L’IMMORTALITA’ DELL’ANIMA", {}},
    {"107", u"LA VITA DELL’ANIMA CONTINUA DOPO LA MORTE", {}},
    {"108", u"L’AMORE SENSUALE - IL MATRIMONIO - LA RESPONSABILITA’", {}},
    {"109", u"PREVISIONI", {}},
    {"110", u"GESU’ CRISTO E’ L’AMORE", {}},
    {"111", u"LA GRAZIA DIVINA", {}},
    {"112", u"LUCIFERO", {}},
    {"113", u"MALATTIA E SOFFERENZA", {}},
    {"114", u"“PADRE, LA TUA VOLONTA’ SIA FATTA!” 1. Parte", {}},
    {"115", u"“PADRE, LA TUA VOLONTA’ SIA FATTA!” 2. Parte", {}},
    {"116", u"Correzione di un errore sulla ETERNA DANNAZIONE", {}},
    {"117", u"UTILIZZATE LA FORZA DELLA PREGHIERA !", {}},
    {"118", u"LA FORZA DELL’AMOREVOLE INTERCESSIONE", {}},
    {"119", u"TRINITA’", {}},
    {"120", u"GESU’ TI CONSOLA !", {}},
    {"121", u"PREVISIONI - IL TEMPO DI MISERIA E D’AFFLIZIONE", {}},
    {"122", u"IL FUTURO DIVENTA PRESENTE", {}},
    {"123", u"LA DOTTRINA SULLA REINCARNAZIONE CONDUCE NELL’ERRORE", {}},
    {"124", u"LA MISERIA SPIRITUALE", {}},
    {"125", u"DISTACCATI DAL MONDO MATERIALE !", {}},
    {"126", u"ESAMINATE TUTTO E CONSERVATE IL MEGLIO ! 1. Parte", {}},
    {"127", u"ESAMINATE TUTTO E CONSERVATE IL MEGLIO !", {}},
    {"128", u"SIAMO SOLTANTO OSPITI SU QUESTA TERRA", {}},
    {"129", u"PREVISIONI: LA LOTTA CONTRO GESU’ CRISTO", {}},
    {"130", u"GESU’ CRISTO BUSSA ALLA TUA PORTA !", {}},
    {"131", u"PERCHE’ DIO PERMETTE QUESTO ?", {}},
    {"132", u"L’AMORE INFINITO DI DIO COME PADRE", {}},
    {"133", u"IL PERICOLO DELL’AMOR PROPRIO E DELL’ASSENZA D’AMORE", {}},
    {"134", u"L’AMORE PER DIO", {}},
    {"135", u"CREDI IN DIO IN GESU’ CRISTO", {}},
    {"136", u"L’AMORE DISINTERESSATO PER IL PROSSIMO", {}},
    {"137", u"L’AGIRE D’AMORE NELL’ALDILA’", {}},
    {"138", u"PREVISIONI: L’ULTIMO GIUDIZIO", {}},
    {"139", u"LE PROMESSE DI GESU’ “Sono con voi tutti i giorni!”", {}},
    {"140", u"PRENDETE LA VIA CRUCIS DELL’AMORE !", {}},
    {"141", u"PREVISIONI", {}},
    {"142", u"DA DOVE VENGO ? - QUAL’E’ IL MIO COMPITO TERRENO? - DOVE VADO ?", {}},
    {"143", u"L’APPROPRIARSI DELLE VIRTU’", {}},
    {"144", u"LA CALMA PRIMA DELLA TEMPESTA", {}},
    {"145", u"LE PROMESSE DI GESU’", {}},
    {"148", u"Senso e scopo della Creszione", {}},
    {"149", u"Verrò come un ladro nella notte",
     u"149 PROMESSE DI GESU’ “Verrò come un ladro nella notte!”.pdf"},
    {"150", u"Cristiani formali - Cristiani vivi", {}},
    {"151", u"Morte, dov’è il tuo dardo", {}},
    {"152", u"Gesu’ Cristo", {}},
};

// The file name the disc uses for a booklet: the number with "/" as "_", a blank, the title
// with "?" as "_" and ":" left out (neither may appear in a file name), and ".pdf".
std::u16string RuleFileName(std::string_view number, std::u16string_view title) {
  // Number "70/1" with title "IL RITORNO A DIO Parte 1" gives "70_1 IL RITORNO A DIO Parte 1.pdf".
  // Number "14" with "PERCHE’ DEVO SOFFRIRE?" gives "14 PERCHE’ DEVO SOFFRIRE_.pdf".
  std::u16string name;
  // The cast keeps the value of ASCII characters, so digits need no conversion.
  for (char c : number) name += c == '/' ? u'_' : static_cast<char16_t>(c);
  name += u' ';
  // Only the question mark and the colon get special treatment. A new title with another character
  // that Windows forbids in file names, such as a slash or a straight double quote, needs its own
  // file_name in the table.
  for (char16_t c : title) {
    // The colon vanishes without a substitute and the blank after it stays: "PREVISIONI: L’ULTIMO
    // GIUDIZIO" becomes "PREVISIONI L’ULTIMO GIUDIZIO".
    if (c == u':') continue;
    name += c == u'?' ? u'_' : c;
  }
  name += u".pdf";
  return name;
}

}  // namespace

void BuildThemeBooklets() {
  // An existing list is never replaced, so references into it and tags already given out keep
  // their meaning.
  if (ThemeBooklets) return;
  const std::string folder = WithSlash(sBookletFolder);
  // The list is filled in a local object first. If an allocation throws midway, ThemeBooklets is
  // still null and no half-filled catalogue becomes visible.
  auto books = std::make_unique<std::vector<singleBook>>();
  books->reserve(std::size(kCatalogue));
  for (const CatalogueRow& row : kCatalogue) {
    // The rule runs only for rows without a name of their own. Row 47 is an exception: its title
    // ends in "Parte 2" while its file name ends in "Parte 1.pdf".
    const std::u16string file =
        row.file_name.empty() ? RuleFileName(row.number, row.title) : std::u16string(row.file_name);
    // The views are copied into strings that the entry owns. The title stays Unicode for the menu,
    // while the path is narrowed, because FileName is a narrow string.
    books->emplace_back(std::string(row.number), std::u16string(row.title),
                        folder + WideToNarrow(file));
  }
  // Publishing is the last step and also makes the list read-only, as the pointer changes from a
  // mutable to a const vector.
  ThemeBooklets = std::move(books);
}

// Works on the position, not on the booklet's number. The table starts with number 2, so booklet
// 31 is position 30 and closes the first submenu, and 32 opens the second. Part numbers shift this
// further: booklet 78 is position 90 and ends the third submenu, and 131 is position 151 and
// starts the sixth.
int BookletSubmenuIndex(int position) {
  if (position <= 30) return 0;
  if (position <= 60) return 1;
  if (position <= 90) return 2;
  if (position <= 120) return 3;
  if (position <= 150) return 4;
  return 5;
}

// Keeps the slash of a part number, unlike the file name: "70/1 IL RITORNO A DIO Parte 1". The
// number also tells apart booklets with equal titles, such as 57 and 58.
std::u16string BookletMenuCaption(const singleBook& book) {
  return NarrowToWide(book.Number) + u" " + book.Title;
}

// Makes one pass over the catalogue and appends each entry to its submenu, so catalogue order is
// kept inside every submenu. With 170 entries the first five submenus get 30 each and the sixth
// gets 20.
std::array<std::vector<BookletMenuEntry>, BookletSubmenuCount> BookletMenuEntries() {
  std::array<std::vector<BookletMenuEntry>, BookletSubmenuCount> menus;
  if (!ThemeBooklets) return menus;
  int position = 0;
  for (const singleBook& book : *ThemeBooklets) {
    // Counted up before use, so the first tag is 1, the base that OpenBookletAt expects.
    ++position;
    // BookletSubmenuIndex returns 0 to 5 for every int, so the index stays inside the array of
    // six. A change to the number of submenus has to be made in both places.
    menus[static_cast<std::size_t>(BookletSubmenuIndex(position))].push_back(
        {BookletMenuCaption(book), position});
  }
  return menus;
}

// With the window at (100, 50), the button at (20, 300) and a button height of 25, the popup opens
// at (128, 373). The offsets 8 and 2 are applied as they are, in the unit of the arguments,
// without scaling.
ScreenPoint BookletPopupPoint(int window_left, int window_top, int button_left, int button_top,
                              int button_height) {
  return {window_left + button_left + 8, window_top + button_top + button_height - 2};
}

void OpenBookletAt(int position) {
  // Tested before the position, so after a failed check even a tag outside the catalogue requests
  // termination.
  if (CheckFailed) {
    RequestTermination();
    return;
  }
  // The order of the tests matters: null is ruled out before size() is read, and values below 1
  // before the cast, which would turn a negative position into a huge unsigned number.
  if (!ThemeBooklets || position < 1 || static_cast<std::size_t>(position) > ThemeBooklets->size())
    return;
  // Tags count from 1 and the vector from 0: tag 69 reads element 68, which is booklet "70/1".
  OpenDocument((*ThemeBooklets)[static_cast<std::size_t>(position) - 1].FileName);
}
