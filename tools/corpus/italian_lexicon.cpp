/*
 * Serves a fixed, ordered table of Italian words and phrases, and tells which entries are names.
 * Both tables are compile-time constants private to this file, so there is no set-up, no shared
 * mutable state and no required order of calls. A caller walks the span from ItalianLexicon and
 * can pass an entry to IsLexiconName, which looks it up in a second, separate list. The two tables
 * are not linked in code, so a change to the names has to be made in both.
 */
#include "corpus/italian_lexicon.h"

#include <algorithm>
#include <iterator>

namespace corpus {
namespace {

// Position carries meaning here: "amore" is at index 0, "pace" at 1, and the first phrase, "vita
// eterna", at 25. Inserting an entry moves all the later ones down by one, so a new word belongs
// where its frequency fits, not simply at the end. The accented letters stand directly in the
// literals, so the file's encoding must be the one the compiler reads.
constexpr std::u16string_view kEntries[] = {
    // The commonest themes of the proclamations.
    u"amore", u"pace", u"luce", u"vita", u"cuore", u"anima", u"spirito", u"mondo", u"tempo",
    u"figli", u"Dio", u"terra", u"cielo", u"giorno", u"padre", u"madre", u"fede", u"verità",
    u"gioia", u"speranza", u"parola", u"preghiera", u"uomini", u"cammino", u"casa",
    u"vita eterna", u"cari figli", u"luce divina", u"pace interiore",
    u"notte", u"uomo", u"donna", u"fratelli", u"sorelle", u"famiglia", u"strada", u"dolore",
    u"parole", u"silenzio", u"voce", u"mani", u"occhi", u"volto", u"sguardo", u"sole",
    u"stelle", u"mare", u"acqua", u"fuoco", u"vento", u"pane", u"grazia", u"gloria",
    u"amore infinito", u"Padre celeste", u"mondo nuovo", u"pane quotidiano",
    u"fiore", u"albero", u"frutto", u"seme", u"campo", u"giardino", u"montagna", u"fiume",
    u"città", u"popolo", u"nazioni", u"chiesa", u"croce", u"sangue", u"corpo", u"forza",
    u"misericordia", u"perdono", u"peccato", u"salvezza", u"libertà", u"giustizia", u"bontà",
    u"Gesù", u"Maria", u"Cristo",
    u"regno dei cieli", u"acqua viva", u"fonte di vita", u"parola di Dio", u"cuore aperto",
    u"umiltà", u"pazienza", u"fedeltà", u"purezza", u"santità", u"eternità", u"creazione",
    u"natura", u"bellezza", u"armonia", u"sapienza", u"conoscenza", u"coscienza", u"volontà",
    u"desiderio", u"sogno", u"pensiero", u"sentimento", u"lacrime", u"sorriso", u"canto",
    u"musica", u"festa", u"dono", u"tesoro", u"povertà", u"poveri", u"bambini", u"giovani",
    u"anziani", u"amici", u"nemici", u"guerra", u"vittoria", u"sofferenza", u"guarigione",
    u"morte", u"nascita", u"risurrezione", u"viaggio", u"porta", u"chiave", u"segreto",
    u"mistero", u"segno", u"miracolo", u"angelo", u"angeli", u"santi", u"profeti",
    u"discepoli", u"maestro", u"servo", u"regno", u"pastore", u"gregge", u"agnello", u"colomba",
    u"terra promessa", u"porta stretta", u"buona novella", u"volontà del Padre",
    u"sorgente viva", u"cammino interiore", u"gioia profonda", u"nuovo cielo",
    u"nuova terra", u"silenzio del cuore", u"seme della fede", u"stella del mattino",
    u"amare", u"credere", u"pregare", u"vivere", u"cercare", u"trovare", u"ascoltare",
    u"guardare", u"camminare", u"seguire", u"perdonare", u"ringraziare", u"benedire",
    u"aiutare", u"servire", u"donare", u"ricevere", u"aspettare", u"sperare", u"temere",
    u"piangere", u"cantare", u"parlare", u"tacere", u"conoscere", u"capire", u"ricordare",
    u"dimenticare", u"nascere", u"morire", u"risorgere", u"salire", u"scendere", u"aprire",
    u"chiudere", u"entrare", u"vedere", u"sentire", u"lavorare", u"riposare", u"costruire",
    u"proteggere", u"guidare", u"illuminare", u"consolare", u"rinnovare", u"crescere",
    u"non temete", u"siate in pace", u"io sono con voi", u"fratelli e sorelle",
    u"in verità vi dico", u"amatevi gli uni gli altri",
    u"grande", u"piccolo", u"nuovo", u"antico", u"vero", u"giusto", u"buono", u"bello",
    u"puro", u"semplice", u"umile", u"forte", u"debole", u"libero", u"eterno", u"divino",
    u"celeste", u"luminoso", u"oscuro", u"profondo", u"dolce", u"amaro", u"vivo", u"felice",
    u"triste", u"sereno", u"tranquillo", u"fedele", u"sincero", u"paziente",
    u"misericordioso", u"onnipotente", u"immenso", u"interiore", u"spirituale", u"quotidiano",
    u"oggi", u"domani", u"ieri", u"mattina", u"sera", u"inverno", u"primavera", u"estate",
    u"autunno", u"anno", u"secolo", u"momento", u"futuro", u"passato", u"presente",
    u"notte oscura", u"alba nuova", u"mani aperte", u"strada della pace",
    u"frutto dello spirito", u"fuoco dello spirito", u"giorno nuovo",
    u"pecore", u"stella", u"alba", u"tramonto", u"nuvole", u"pioggia", u"neve", u"deserto",
    u"isola", u"roccia", u"pietra", u"sale", u"olio", u"lampada", u"candela", u"fiamma",
    u"ombra", u"specchio", u"sentiero", u"ponte", u"pozzo", u"sorgente", u"valle", u"collina",
    u"bosco", u"uccelli", u"ali", u"rose", u"gigli", u"grano", u"vigna", u"uva", u"raccolto",
    u"mietitura", u"pescatori", u"rete", u"barca", u"tempesta", u"quiete", u"riposo",
};

// Each spelling must match its entry in kEntries exactly, capital and accent included. A name
// added only to the table above would be reported as an ordinary word.
constexpr std::u16string_view kNames[] = {u"Dio", u"Gesù", u"Maria", u"Cristo"};

}  // namespace

// The span takes its length from the array, so adding entries needs no count to be updated.
// Nothing is copied, and the array has static storage, so the span and its views stay valid for
// the whole run.
std::span<const std::u16string_view> ItalianLexicon() { return kEntries; }

// Compares the whole entry by content, code unit by code unit: "Dio" gives true, but "dio",
// "parola di Dio" and an empty view give false. With four names a linear scan is enough.
bool IsLexiconName(std::u16string_view entry) {
  return std::find(std::begin(kNames), std::end(kNames), entry) != std::end(kNames);
}

}  // namespace corpus
