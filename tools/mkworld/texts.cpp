// The text files of the Campaign directory: misctext.iff (the languages and
// the named tables: call signs, and the cockpit's weapon, weapon-status,
// system, range and zoom names) and radiotxt.iff (the radio and crew calls as
// text). Every entry is English, French, German.
#include <string>
#include <vector>

#include "platform/langtext_write.h"
#include "tools/mkworld/speaker.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// Builds two text images from constant tables of trilingual strings and writes them to the data
// tree. Each string passes through Convert, which turns its three languages into code page 437.
// Table repeats that for a whole array and names the result with its chunk. WriteTexts runs the
// steps in order and stops at the first failure, leaving the reason to the callee's error string.
// The radio calls have a second use: RadioCallSpeech hands out their English wording as lines to
// be spoken, so the spoken words and the text on screen come from one table.
struct Text {
    // The tables fill these three by position, and Convert reads them in the same order, so the
    // order here, in the table rows and in kLanguages has to change together.
    const char* english;
    const char* french;
    const char* german;
};

// The languages' own names go through Convert like any other text, so name 0 belongs to text 0 of
// every entry, name 1 to text 1 and name 2 to text 2. Both files receive this same list.
const Text kLanguages = {"English", "Français", "Deutsch"};

// Call signs of the flights and units the radio names.
const Text kCallSigns[] = {
    {"Kestrel", "Kestrel", "Kestrel"}, {"Hawk", "Hawk", "Hawk"},   {"Anvil", "Anvil", "Anvil"},
    {"Thunder", "Thunder", "Thunder"}, {"Steel", "Steel", "Steel"}, {"Longbow", "Longbow", "Longbow"},
    {"Dustoff", "Dustoff", "Dustoff"}, {"Warlord", "Warlord", "Warlord"},
};

// Weapon names by weapon type number (0..36), as the weapons page and the
// helmet display show them.
const Text kWeaponNames[] = {
    {"30MM GUN", "CANON 30MM", "30MM KANONE"},       // 0 the helicopter's own gun
    {"20MM GUN", "CANON 20MM", "20MM KANONE"},       // 1
    {"23MM AAA", "DCA 23MM", "23MM FLAK"},           // 2
    {"57MM AAA", "DCA 57MM", "57MM FLAK"},           // 3
    {"12.7MM MG", "MIT 12,7MM", "12,7MM MG"},        // 4
    {"ROCKETS", "ROQUETTES", "RAKETEN"},             // 5
    {"HELLFIRE", "HELLFIRE", "HELLFIRE"},            // 6 laser guided
    {"RF HELLFIRE", "HELLFIRE RF", "HELLFIRE RF"},   // 7 radar guided
    {"STINGER", "STINGER", "STINGER"},               // 8
    {"AT MISSILE", "MISSILE AC", "PAK RAKETE"},      // 9
    {"SAM SHORT", "SOL-AIR CRT", "FLA KURZ"},        // 10
    {"SAM MEDIUM", "SOL-AIR MOY", "FLA MITTEL"},     // 11
    {"SAM LONG", "SOL-AIR LNG", "FLA LANG"},         // 12
    {"MANPADS", "MISSILE EPA", "FLA SCHULTER"},      // 13
    {"ATGM", "MISSILE AC", "PAL"},                   // 14
    {"TOW", "TOW", "TOW"},                           // 15
    {"BOMB", "BOMBE", "BOMBE"},                      // 16
    {"CLUSTER", "BOMBE GRAPPE", "STREUBOMBE"},       // 17
    {"AG MISSILE", "MISSILE AS", "LUFT-BODEN"},      // 18
    {"AA MISSILE", "MISSILE AA", "LUFT-LUFT"},       // 19
    {"TANK GUN", "CANON CHAR", "PANZERKANONE"},      // 20
    {"HELO GUN", "CANON HELICO", "BORDKANONE"},      // 21
    {"AUTOCANNON", "CANON AUTO", "MASCH.KANONE"},    // 22
    {"RPG", "LANCE-ROQ.", "PANZERFAUST"},            // 23
    {"MORTAR", "MORTIER", "MÖRSER"},                 // 24
    {"HOWITZER", "OBUSIER", "HAUBITZE"},             // 25
    {"MLRS", "LRM", "MARS"},                         // 26
    {"FLAK", "DCA", "FLAK"},                         // 27
    {"RADAR SAM", "SOL-AIR RAD", "FLA RADAR"},       // 28
    {"IR SAM", "SOL-AIR IR", "FLA IR"},              // 29
    {"ARTY SHELL", "OBUS", "GRANATE"},               // 30 artillery strike
    {"AIR STRIKE", "FRAPPE AIR", "LUFTSCHLAG"},      // 31 air strike
    {"DOOR GUN", "MIT SABORD", "TÜR-MG"},            // 32
    {"MINIGUN", "MINIGUN", "MINIGUN"},               // 33
    {"GRENADES", "GRENADES", "GRANATEN"},            // 34
    {"NAPALM", "NAPALM", "NAPALM"},                  // 35
    {"DECOY", "LEURRE", "TÄUSCHKÖRPER"},             // 36
};

// Weapon status names by status code (0..14); codes 5..9 are not raised.
const Text kWeaponStatus[] = {
    {"READY", "PRET", "BEREIT"},                 // 0
    {"NO TARGET", "PAS DE CIBLE", "KEIN ZIEL"},  // 1
    {"OUT OF RANGE", "HORS PORTEE", "ZU WEIT"},  // 2
    {"OFF AXIS", "HORS AXE", "AUSSER ACHSE"},    // 3
    {"NO LOS", "PAS DE VUE", "KEINE SICHT"},     // 4
    {"INHIBIT", "BLOQUE", "GESPERRT"},           // 5
    {"INHIBIT", "BLOQUE", "GESPERRT"},           // 6
    {"INHIBIT", "BLOQUE", "GESPERRT"},           // 7
    {"INHIBIT", "BLOQUE", "GESPERRT"},           // 8
    {"INHIBIT", "BLOQUE", "GESPERRT"},           // 9
    {"WRONG TARGET", "CIBLE INAPTE", "FALSCHES ZIEL"},  // 10
    {"TOO CLOSE", "TROP PRES", "ZU NAH"},        // 11
    {"NO RADAR", "PAS DE RADAR", "KEIN RADAR"},  // 12
    {"SAFE", "SECURITE", "GESICHERT"},           // 13 master arm off
    {"EMPTY", "VIDE", "LEER"},                   // 14
};

// The helicopter's nine damaged systems, at most 8 characters for the
// system page's "%-8s".
const Text kSystemNames[] = {
    {"AIRFRAME", "CELLULE", "ZELLE"},      {"ENGINE 1", "MOTEUR 1", "TRIEBW 1"}, {"ENGINE 2", "MOTEUR 2", "TRIEBW 2"},
    {"ROTOR", "ROTOR", "ROTOR"},           {"HYDRAUL", "HYDRAUL", "HYDRAUL"},    {"L PYLON", "PYLONE G", "STAT L"},
    {"R PYLON", "PYLONE D", "STAT R"},     {"RADAR", "RADAR", "RADAR"},          {"GUN", "CANON", "KANONE"},
};

// The MFD ranges 0..4 (scales 50, 100, 200, 500 and 1000 world units per 128
// per pixel): the distance in kilometres from the page's centre to its edge,
// rounded. The page draws the name in the 8 pixels left of its right edge, so
// a name is at most two characters.
const Text kRangeNames[] = {
    {"4", "4", "4"}, {"7", "7", "7"}, {"14", "14", "14"}, {"36", "36", "36"}, {"72", "72", "72"},
};

// The sight's zoom levels 0..4.
const Text kZoomNames[] = {
    {"WIDE", "LARGE", "WEIT"}, {"MEDIUM", "MOYEN", "MITTEL"}, {"NARROW", "ETROIT", "ENG"},
    {"ZOOM", "ZOOM", "ZOOM"},  {"ZOOM 2", "ZOOM 2", "ZOOM 2"},
};

// Who speaks a radio text; the value stored with it.
constexpr int kSpeakerCopilot = 0;
// Speakers 1 to 3 differ in the stored number, but RadioCallSpeech gives them all the radio voice;
// only 0, the copilot, gets the crew voice. A new speaker number would therefore sound like a
// radio call unless the test there is extended. Renumbering changes what is written to the radio
// file.
constexpr int kSpeakerWingman = 1;
constexpr int kSpeakerAirStrike = 2;
constexpr int kSpeakerArtillery = 3;

// One row feeds both uses: WriteTexts stores the speaker and all three texts, while
// RadioCallSpeech takes the speech name, the voice derived from the speaker, and the English text
// alone.
struct RadioCall {
    // At most eight characters and without an extension. WriteTexts does not store this name, so a
    // text in the radio file is tied to its speech by its position in the table.
    const char* speech;   // the speech file the text stands for
    int speaker;
    Text text;
};

// Row order is the order of the entries in both outputs: "wmn1rogr" is entry 0 and "wmn1retn"
// entry 1. Inserting or moving a row shifts the number of each entry after it, so a row added at
// the end disturbs the least.
const RadioCall kRadioCalls[] = {
    {"wmn1rogr", kSpeakerWingman, {"Roger.", "Bien reçu.", "Verstanden."}},
    {"wmn1retn", kSpeakerWingman, {"Returning to base.", "Je rentre à la base.", "Kehre zur Basis zurück."}},
    {"wmn1atck", kSpeakerWingman, {"Engaging target.", "J'engage la cible.", "Greife Ziel an."}},
    {"wmn1cant", kSpeakerWingman, {"Unable to engage.", "Impossible d'engager.", "Kann nicht angreifen."}},
    {"wmn1wnch", kSpeakerWingman, {"Winchester, no weapons left for that.", "Plus d'armes pour ça.",
                                   "Keine passende Munition mehr."}},
    {"wmn1hit", kSpeakerWingman, {"I'm taking fire!", "Je suis touché !", "Ich werde beschossen!"}},
    {"wmn1argh", kSpeakerWingman, {"I'm hit, I'm hit!", "Je suis touché, je descends !", "Treffer, ich bin getroffen!"}},
    {"wmn1down", kSpeakerWingman, {"I'm going down!", "Je m'écrase !", "Ich stürze ab!"}},
    {"air1need", kSpeakerAirStrike, {"Need a target first.", "Il nous faut une cible.", "Brauchen zuerst ein Ziel."}},
    {"air1pstn", kSpeakerAirStrike, {"Confirm target position.", "Confirmez la position de la cible.",
                                     "Zielposition bestätigen."}},
    {"air1site", kSpeakerAirStrike, {"Target in sight.", "Cible en vue.", "Ziel in Sicht."}},
    {"air1aprc", kSpeakerAirStrike, {"Inbound, two minutes out.", "En approche, deux minutes.",
                                     "Im Anflug, zwei Minuten."}},
    {"air1rogr", kSpeakerAirStrike, {"Strike request received.", "Demande de frappe reçue.",
                                     "Luftschlag-Anforderung erhalten."}},
    {"air1way", kSpeakerAirStrike, {"Strike flight on the way.", "Patrouille en route.", "Angriffsrotte unterwegs."}},
    {"air1nomo", kSpeakerAirStrike, {"No more strikes available.", "Plus de frappes disponibles.",
                                     "Keine Luftschläge mehr verfügbar."}},
    {"air1many", kSpeakerAirStrike, {"Too many requests, stand by.", "Trop de demandes, attendez.",
                                     "Zu viele Anforderungen, warten."}},
    {"air1wnch", kSpeakerAirStrike, {"Winchester, heading home.", "Munitions épuisées, retour.",
                                     "Munition verschossen, fliegen heim."}},
    {"art1cnfr", kSpeakerArtillery, {"Fire mission confirmed.", "Mission de tir confirmée.",
                                     "Feuerauftrag bestätigt."}},
    {"art1need", kSpeakerArtillery, {"Need target coordinates.", "Il faut les coordonnées de la cible.",
                                     "Brauchen Zielkoordinaten."}},
    {"art1wait", kSpeakerArtillery, {"Wait one.", "Attendez.", "Warten."}},
    {"art1shft", kSpeakerArtillery, {"Shifting fire.", "Correction du tir.", "Verlegen das Feuer."}},
    {"art1inbd", kSpeakerArtillery, {"Shot out, rounds inbound.", "Coup parti, obus en route.",
                                     "Abgefeuert, Granaten unterwegs."}},
    {"art1nomo", kSpeakerArtillery, {"No more fire missions.", "Plus de missions de tir.", "Keine Feueraufträge mehr."}},
    {"cpg2crs1", kSpeakerCopilot, {"We're over enemy lines.", "Nous sommes au-dessus des lignes ennemies.",
                                   "Wir sind über feindlichem Gebiet."}},
    {"cpg2toff", kSpeakerCopilot, {"Cleared for take-off.", "Décollage autorisé.", "Start frei."}},
    {"cpg2take", kSpeakerCopilot, {"Hold still, the ground crew is on it.", "Ne bougez pas, l'équipe au sol travaille.",
                                   "Stillhalten, die Bodencrew arbeitet."}},
    {"cpg2go", kSpeakerCopilot, {"Rearmed and ready to go.", "Réarmés, prêts à partir.", "Aufmunitioniert und bereit."}},
    {"cpg2caps", kSpeakerCopilot, {"Tanks are full.", "Réservoirs pleins.", "Tanks sind voll."}},
    {"cpg2hit", kSpeakerCopilot, {"We're hit!", "On est touchés !", "Wir sind getroffen!"}},
    {"cpg2lkfu", kSpeakerCopilot, {"We're leaking fuel.", "On perd du carburant.", "Wir verlieren Treibstoff."}},
    {"cpg2lkol", kSpeakerCopilot, {"We're losing oil.", "On perd de l'huile.", "Wir verlieren Öl."}},
    {"cpg2gdsh", kSpeakerCopilot, {"Good shot!", "Beau tir !", "Guter Schuss!"}},
};

}  // namespace

// Stands outside the unnamed namespace so that other source files can call it, which is why that
// namespace is closed before it and opened again after. It reads only constant data and returns a
// fresh list on each call, one line per radio call and in table order.
std::vector<std::pair<Voice, SpokenLine>> RadioCallSpeech() {
    std::vector<std::pair<Voice, SpokenLine>> lines;
    for (const RadioCall& call : kRadioCalls) {
        // The English text is taken as it stands in the source, without the code page conversion.
        // It is plain ASCII in every row, so its length in bytes is also its length in characters.
        const std::string text = call.text.english;
        // The last value is the length of the whole text: "Roger." gives 6. The copilot's rows
        // take the crew voice, and those of the wingman, the air strike and the artillery take the
        // radio voice.
        lines.push_back({call.speaker == kSpeakerCopilot ? Voice::Crew : Voice::Radio, {call.speech, text, text.size()}});
    }
    return lines;
}

namespace {

// On success the list holds exactly three strings: English, French, German. On failure it returns
// false with the list cut short, holding only the texts before the one that failed, so callers
// must not use it then.
bool Convert(const Text& t, std::vector<std::string>* out, std::string* error) {
    // Old contents go first, so a list that is passed in again still ends with three strings and
    // not six.
    out->clear();
    for (const char* s : {t.english, t.french, t.german}) {
        std::string converted;
        // Code page 437 has one byte per character and a limited set: the "ç" of "Français"
        // becomes the single byte 0x87. A wording that needs a character outside the set cannot be
        // stored, which matters when accented capitals are added to the French names.
        if (!ToCp437(s, &converted, error)) return false;
        out->push_back(converted);
    }
    return true;
}

// The array is taken by reference so that N follows from its declaration; a row added to a table
// is picked up here with no count to update.
template <size_t N>
bool Table(const char* chunk, const Text (&texts)[N], TextTable* table, std::string* error) {
    // The chunk name is what tells one table from another in the finished image, as the entries
    // themselves carry no label.
    table->chunk = chunk;
    table->entries.clear();
    // An entry's index is its row number, with nothing else stored to identify it: row 6 of
    // kWeaponNames, "HELLFIRE", becomes entry 6. Unused numbers therefore need a filler row, as
    // the weapon status names have for 5 to 9.
    for (const Text& t : texts) {
        std::vector<std::string> entry;
        if (!Convert(t, &entry, error)) return false;
        table->entries.push_back(entry);
    }
    return true;
}

// The two files are made one after the other, not as a unit: if a radio text fails to convert, the
// function returns false with misctext.iff already written.
bool WriteTexts(const Tree& tree, std::string* error) {
    std::vector<std::string> languages;
    if (!Convert(kLanguages, &languages, error)) return false;

    // Sized up front because the calls below fill the tables by index, 0 to 5. A seventh table
    // needs the size raised as well as its own call.
    std::vector<TextTable> tables(6);
    if (!Table("CALL", kCallSigns, &tables[0], error) || !Table("WPNM", kWeaponNames, &tables[1], error) ||
        !Table("WINH", kWeaponStatus, &tables[2], error) || !Table("DAMN", kSystemNames, &tables[3], error) ||
        !Table("RRNG", kRangeNames, &tables[4], error) || !Table("ZOOM", kZoomNames, &tables[5], error))
        return false;
    std::string misc;
    // The image must be built before the write, and the short circuit keeps an image that failed
    // from reaching the tree.
    if (!MiscTextImage(languages, tables, &misc, error) ||
        !tree.Write(DataFile(DataDir::Campaign, "misctext.iff"), misc, error))
        return false;

    std::vector<RadioTextEntry> radio;
    for (const RadioCall& call : kRadioCalls) {
        // The texts start empty and Convert fills them in place; the speaker number is stored as
        // it is.
        RadioTextEntry entry{{}, call.speaker};
        if (!Convert(call.text, &entry.texts, error)) return false;
        radio.push_back(entry);
    }
    std::string image;
    return RadioTextImage(languages, radio, &image, error) &&
           tree.Write(DataFile(DataDir::Campaign, "radiotxt.iff"), image, error);
}

// The constructor of this object runs during static initialisation and passes on the name "texts"
// with the writer, so nothing in this file calls WriteTexts directly.
const RegisterFamily kTexts("texts", WriteTexts);

}  // namespace
}  // namespace mkworld
