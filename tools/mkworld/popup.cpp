// popup.iff in the Campaign directory: the titles, messages and button lines
// of the pop-up and modal boxes, each in English, French and German. Button
// lines give each button's hot key as a key number ("@<0x15" the Y key) and
// mark its hot letter with '&'.
#include <string>
#include <vector>

#include "platform/iffwrite.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

struct Entry {
    int32_t id;
    const char* text;
};

const Entry kPrompts[] = {
    {2, "@<0x18  &OK  ~@<0x18  &OK  ~@<0x18  &OK  "},
    {3, "Press Enter~Appuyez sur Entree~Eingabetaste druecken"},
    {4, "@<0x15  &Yes  /@<0x31  &No  ~@<0x18  &Oui  /@<0x31  &Non  ~@<0x24  &Ja  /@<0x31  &Nein  "},
    {5, "@<0x18  &OK  /@<0x2E  &Cancel  ~@<0x18  &OK  /@<0x1E  &Annuler  ~@<0x18  &OK  /@<0x2C  &Zurueck  "},
    {7, "@<0x13  &Rearm and refuel  /@<0x2E  &Continue  ~@<0x13  &Rearmer et ravitailler  /@<0x2E  &Continuer  "
        "~@<0x13  &Aufmunitionieren  /@<0x31  &Weiter  "},
    {8, "@<0x2E  &Continue  ~@<0x2E  &Continuer  ~@<0x31  &Weiter  "},
    {10, "@<0x18  &OK  ~@<0x18  &OK  ~@<0x18  &OK  "},
};

const Entry kTitles[] = {
    {1, "QUIT~QUITTER~BEENDEN"},
    {2, "END MISSION~FIN DE MISSION~EINSATZ BEENDEN"},
    {4, "CD~CD~CD"},
    {5, "LANDED~POSE~GELANDET"},
    {6, "MESSAGE~MESSAGE~NACHRICHT"},
    {7, "PAUSED~PAUSE~PAUSE"},
    {8, "ERROR~ERREUR~FEHLER"},
};

const Entry kMessages[] = {
    {1, "Are you sure?~Etes-vous sur ?~Sind Sie sicher?"},
    {2, "Game paused.^Press Enter to fly on.~Jeu en pause.^Entree pour continuer.~Spiel angehalten.^Eingabe "
        "zum Weiterfliegen."},
    {3, "Version %s^%s^Mission %s~Version %s^%s^Mission %s~Version %s^%s^Einsatz %s"},
    {4, "Please insert^%s^(CD %d)~Inserez^%s^(CD %d)~Bitte legen Sie^%s^ein (CD %d)"},
    {5, "The mission clock^has run out.~Le temps de la mission^est ecoule.~Die Einsatzzeit^ist abgelaufen."},
    {9, "The screen resolution^has changed.~La resolution de l'ecran^a change.~Die Bildschirmaufloesung^wurde "
        "gewechselt."},
    {205, "The joystick settings^could not be saved.~Les reglages du joystick^n'ont pas pu etre enregistres.~Die "
          "Joystick-Einstellungen^konnten nicht gespeichert werden."},
};

IffData List(const Entry* entries, size_t n) {
    IffData d;
    for (size_t i = 0; i < n; ++i) d.i32(entries[i].id).str(entries[i].text);
    d.i32(-1);
    return d;
}

bool WritePopups(const Tree& tree, std::string* error) {
    IffWriter w;
    w.chunk("PRMT", List(kPrompts, sizeof kPrompts / sizeof kPrompts[0]))
        .chunk("TITL", List(kTitles, sizeof kTitles / sizeof kTitles[0]))
        .chunk("MESG", List(kMessages, sizeof kMessages / sizeof kMessages[0]))
        // A search by name never returns a file's last chunk.
        .chunk("END ", std::string());
    return tree.Write(DataFile(DataDir::Campaign, "popup.iff"), w.image(), error);
}

const RegisterFamily kPopups("popups", WritePopups);

}  // namespace
}  // namespace mkworld
