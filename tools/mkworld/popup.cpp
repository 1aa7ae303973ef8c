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
    {0, "Waiting...~En attente...~Warte..."},
    {1, "@<0x15  &Yes  /@<0x31  &No  ~@<0x18  &Oui  /@<0x31  &Non  ~@<0x24  &Ja  /@<0x31  &Nein  "},
    {2, "@<0x18  &OK  ~@<0x18  &OK  ~@<0x18  &OK  "},
    {3, "Press Enter~Appuyez sur Entree~Eingabetaste druecken"},
    {4, "@<0x15  &Yes  /@<0x31  &No  ~@<0x18  &Oui  /@<0x31  &Non  ~@<0x24  &Ja  /@<0x31  &Nein  "},
    {5, "@<0x18  &OK  /@<0x2E  &Cancel  ~@<0x18  &OK  /@<0x1E  &Annuler  ~@<0x18  &OK  /@<0x2C  &Zurueck  "},
    {7, "@<0x13  &Rearm and refuel  /@<0x2E  &Continue  ~@<0x13  &Rearmer et ravitailler  /@<0x2E  &Continuer  "
        "~@<0x13  &Aufmunitionieren  /@<0x31  &Weiter  "},
    // The landing zone's offer: the answer is the button's place (0 go on,
    // 1 rearm and refuel, 2 end the mission).
    {8, "@<0x2E  &Continue  /@<0x13  &Rearm and refuel  /@<0x12  &End mission  "
        "~@<0x2E  &Continuer  /@<0x13  &Rearmer et ravitailler  /@<0x14  &Terminer  "
        "~@<0x11  &Weiter  /@<0x1E  &Aufmunitionieren  /@<0x30  &Beenden  "},
    {10, "@<0x18  &OK  ~@<0x18  &OK  ~@<0x18  &OK  "},
};

const Entry kTitles[] = {
    // The options screen's capture boxes (title and prompt 0): a key or a
    // joystick button is awaited; an id not listed would show whatever text
    // the last box left behind.
    {0, "CONTROLS~COMMANDES~STEUERUNG"},
    {1, "QUIT~QUITTER~BEENDEN"},
    {2, "END MISSION~FIN DE MISSION~EINSATZ BEENDEN"},
    {3, "VERSION~VERSION~VERSION"},
    {4, "CD~CD~CD"},
    {5, "NOTICE~AVIS~HINWEIS"},
    {6, "MESSAGE~MESSAGE~NACHRICHT"},
    {7, "PAUSED~PAUSE~PAUSE"},
    {8, "ERROR~ERREUR~FEHLER"},
    {50, "LANDING ZONE~ZONE D'ATTERRISSAGE~LANDEZONE"},
    // The landing question's title outside a zone: 51 over enemy ground,
    // 52 over our own.
    {51, "ENEMY TERRITORY~TERRITOIRE ENNEMI~FEINDGEBIET"},
    {52, "FRIENDLY TERRITORY~TERRITOIRE AMI~EIGENES GEBIET"},
    {100, "KEY MAP SAVED~CLAVIER SAUVE~TASTEN GESPEICHERT"},
    {101, "KEY MAP LOADED~CLAVIER CHARGE~TASTEN GELADEN"},
    {102, "JOYSTICK MAP SAVED~JOYSTICK SAUVE~JOYSTICK GESPEICHERT"},
    {103, "JOYSTICK MAP LOADED~JOYSTICK CHARGE~JOYSTICK GELADEN"},
};

const Entry kMessages[] = {
    {1, "Are you sure?~Etes-vous sur ?~Sind Sie sicher?"},
    // Enter answers the button under the pointer, which the player may have
    // moved away; the OK button's hot key always does.
    {2, "Game paused.^Click OK or press O to fly on.~Jeu en pause.^Cliquez OK ou appuyez sur O.~Spiel "
        "angehalten.^OK klicken oder O druecken."},
    {3, "Version %s^%s^Mission %s~Version %s^%s^Mission %s~Version %s^%s^Einsatz %s"},
    {4, "Please insert^%s^(CD %d)~Inserez^%s^(CD %d)~Bitte legen Sie^%s^ein (CD %d)"},
    {5, "The mission clock^has run out.~Le temps de la mission^est ecoule.~Die Einsatzzeit^ist abgelaufen."},
    {50, "End the mission here?~Terminer la mission ici ?~Einsatz hier beenden?"},
    {100, "The key map was saved.~Le clavier a ete sauve.~Die Tastenbelegung wurde gespeichert."},
    {101, "The key map was loaded.~Le clavier a ete charge.~Die Tastenbelegung wurde geladen."},
    {102, "The joystick map was saved.~Le joystick a ete sauve.~Die Joystickbelegung wurde gespeichert."},
    {103, "The joystick map was loaded.~Le joystick a ete charge.~Die Joystickbelegung wurde geladen."},
    {104, "There is no such map file.~Ce fichier n'existe pas.~Diese Datei gibt es nicht."},
    {105, "Press the key for^%s^(Shift+Esc cancels)~Appuyez sur la touche pour^%s^(Maj+Echap annule)~Taste "
          "druecken fuer^%s^(Umschalt+Esc bricht ab)"},
    {106, "That key is used by^%s.^Use it anyway?~Cette touche sert a^%s.^L'utiliser quand meme ?~Diese Taste "
          "gehoert zu^%s.^Trotzdem verwenden?"},
    // The BUTTONS page binds a command to a button: the box takes the key
    // (or another button) of the command.
    {107, "%s:^press the key or button^of the command it is to fire^(Shift+Esc cancels)~%s :^appuyez sur la touche^de la "
          "commande a lui donner^(Maj+Echap annule)~%s:^Taste des Befehls druecken,^den er ausloesen soll^(Umschalt+"
          "Esc bricht ab)"},
    {108, "Maps 0 to 2 are built in^and cannot be overwritten.~Les cartes 0 a 2 sont fixes^et ne peuvent pas "
          "etre remplacees.~Belegungen 0 bis 2 sind fest^und koennen nicht ersetzt werden."},
    {150, "This joystick sends keys:^a key bound here may clash^with its buttons.~Ce joystick envoie des "
          "touches :^une touche choisie ici^peut entrer en conflit.~Dieser Joystick sendet Tasten:^eine Taste "
          "hier kann^mit seinen Knoepfen kollidieren."},
    // The JOYSTICK page, when a kind is chosen or CALIBRATE is pressed and
    // no stick answers on the port.
    {160, "No joystick answers^on the game port.^Plug one in, then^choose CALIBRATE.~Aucun joystick ne "
          "repond^sur le port de jeu.^Branchez-en un, puis^choisissez CALIBRER.~Kein Joystick antwortet^am "
          "Gameport.^Einen anschliessen, dann^KALIBRIEREN waehlen."},
    // Over the flight's view: a stick's throttle lever that arrives away
    // from the collective, and when it takes the collective.
    {161, "Throttle lever away from the^collective: move it there.~Levier des gaz loin du^pas collectif : amenez-le-y.~"
          "Gashebel nicht beim^Kollektiv: dorthin bewegen."},
    {162, "The throttle lever^has the collective.~Le levier des gaz^tient le pas collectif.~Der Gashebel^hat das "
          "Kollektiv."},
    // Over the flight's view, when the calibration is asked for and cannot run.
    {163, "No joystick answers^on the game port:^plug one in first.~Aucun joystick ne repond^sur le port de jeu :^"
          "branchez-en un d'abord.~Kein Joystick antwortet^am Gameport:^zuerst einen anschliessen."},
    {164, "No joystick is set up:^choose its kind on the^options screen's JOYSTICK page.~Aucun joystick n'est "
          "choisi :^choisissez son type a la^page JOYSTICK des options.~Kein Joystick eingestellt:^seine Art auf "
          "der Seite^JOYSTICK der Optionen waehlen."},
    {151, "Terrain detail this high^without perspective^will be slow.~Ce niveau de terrain^sans "
          "perspective^sera lent.~So viel Gelaendedetail^ohne Perspektive^wird langsam."},
    {9, "The screen resolution^has changed.~La resolution de l'ecran^a change.~Die Bildschirmaufloesung^wurde "
        "gewechselt."},
    // The status line of the outside views; %s is the sensor (TADS, FCR or PFZ).
    {400, "Chase view~Vue de poursuite~Verfolgeransicht"},
    {402, "%s target: ~Cible %s : ~%s-Ziel: "},
    {403, "From the %s target: ~Depuis la cible %s : ~Vom %s-Ziel: "},
    {404, "Missile view~Vue du missile~Raketenansicht"},
    {405, "Incoming missile~Missile en approche~Anfliegende Rakete"},
    {407, "Object view: ~Vue de l'objet : ~Objektansicht: "},
    {408, "%s target orbit: ~Tour de la cible %s : ~%s-Ziel im Umlauf: "},
    {409, "Ground observer~Observateur au sol~Bodenbeobachter"},
    {410, "Free camera~Camera libre~Freie Kamera"},
    // The recorder.
    {200, "Stop the recording?~Arreter l'enregistrement ?~Aufzeichnung beenden?"},
    {201, "The flight cannot be recorded.~Le vol ne peut pas etre enregistre.~Der Flug kann nicht aufgezeichnet "
          "werden."},
    {204, "The recording has ended.^Fly on from here?~L'enregistrement est termine.^Continuer a voler ?~Die "
          "Aufzeichnung ist zu Ende.^Von hier aus weiterfliegen?"},
    // The options screen (the disk full or past the file-size limit).
    {211, "No backup could be made:^CANCEL cannot undo^the changes here.~Aucune sauvegarde possible :^ANNULER ne peut "
          "pas defaire^les changements ici.~Keine Sicherung moglich:^ZURUCK kann die Anderungen^hier nicht aufheben."},
    {206, "The recording is damaged here.^Fly on from here?~L'enregistrement est endommage ici.^Continuer a "
          "voler ?~Die Aufzeichnung ist hier beschadigt.^Von hier aus weiterfliegen?"},
    {207, "The settings^could not be saved.~Les reglages^n'ont pas pu etre enregistres.~Die Einstellungen^konnten "
          "nicht gespeichert werden."},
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
