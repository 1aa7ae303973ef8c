// error.iff in bin: the message shown for each fatal number the programs
// raise below 100, and entry 99 for every number from 100 on. The screen shows
// the message, then " - " and the detail (a file name, where there is one),
// then ".", so the texts end without a full stop. Entry 99 covers stops as
// different as a missing world file and a failed check, so it only says where
// the reason is written.
#include <string>
#include <vector>

#include "platform/errorfile.h"
#include "tools/mkworld/world.h"

namespace mkworld {
namespace {

// Fatal numbers with their own message.
constexpr int kFatalMemoryShort = 0;
constexpr int kFatalAllocation = 1;
constexpr int kFatalFileMissing = 50;
constexpr int kFatalFileNotCreated = 52;
constexpr int kFatalNoErrorFile = 53;
constexpr int kFatalSoundDriver = 54;

struct Message {
    int number;
    const char* english;
    const char* french;
    const char* german;
};

const Message kMessages[] = {
    {kFatalMemoryShort,
     "There is not enough free memory to run Kestrin. Remove resident programs or free more memory, then start "
     "Kestrin again",
     "Il n'y a pas assez de mémoire libre pour Kestrin. Retirez des programmes résidents ou libérez de la mémoire, "
     "puis relancez Kestrin",
     "Für Kestrin ist nicht genügend freier Speicher vorhanden. Entfernen Sie speicherresidente Programme oder geben "
     "Sie Speicher frei und starten Sie Kestrin erneut"},
    {kFatalAllocation,
     "Kestrin ran out of memory. Lower the graphics detail in the options or free more memory",
     "Kestrin manque de mémoire. Réduisez les détails graphiques dans les options ou libérez de la mémoire",
     "Kestrin hat keinen Speicher mehr. Verringern Sie die Grafikdetails in den Optionen oder geben Sie Speicher frei"},
    {kFatalFileMissing,
     "A file Kestrin needs is missing or cannot be read. Install Kestrin again if the file has been lost",
     "Un fichier nécessaire à Kestrin est absent ou illisible. Réinstallez Kestrin si le fichier a été perdu",
     "Eine von Kestrin benötigte Datei fehlt oder ist nicht lesbar. Installieren Sie Kestrin neu, falls die Datei "
     "verloren ging"},
    {kFatalFileNotCreated,
     "Kestrin cannot write a file. The disk may be full or write-protected",
     "Kestrin ne peut pas écrire un fichier. Le disque est peut-être plein ou protégé en écriture",
     "Kestrin kann eine Datei nicht schreiben. Der Datenträger ist vielleicht voll oder schreibgeschützt"},
    {kFatalNoErrorFile,
     "The message file error.iff is missing from the Kestrin folder. Install Kestrin again",
     "Le fichier de messages error.iff manque dans le dossier de Kestrin. Réinstallez Kestrin",
     "Die Meldungsdatei error.iff fehlt im Kestrin-Verzeichnis. Installieren Sie Kestrin neu"},
    {kFatalSoundDriver,
     "The sound driver named in dig.ini cannot be started. Check the sound card settings, or delete dig.ini to play "
     "without sound",
     "Le pilote son indiqué dans dig.ini ne démarre pas. Vérifiez les réglages de la carte son, ou effacez dig.ini "
     "pour jouer sans son",
     "Der in dig.ini genannte Soundtreiber lässt sich nicht starten. Prüfen Sie die Einstellungen der Soundkarte "
     "oder löschen Sie dig.ini, um ohne Ton zu spielen"},
    {kErrorFileCatchAll,
     "Kestrin had to stop. The file kestrin.err in the Kestrin folder says why",
     "Kestrin a dû s'arrêter. Le fichier kestrin.err du dossier de Kestrin en donne la raison",
     "Kestrin musste anhalten. Die Datei kestrin.err im Kestrin-Verzeichnis nennt den Grund"},
    {kErrorFileLastEntry, "End of messages", "Fin des messages", "Ende der Meldungen"},
};

bool WriteErrors(const Tree& tree, std::string* error) {
    std::vector<ErrorFileEntry> entries;
    for (const Message& m : kMessages) {
        std::string text;
        if (!ToCp437(std::string(m.english) + "~" + m.french + "~" + m.german, &text, error)) return false;
        entries.push_back({m.number, text});
    }
    std::string image;
    return ErrorFileImage(entries, &image, error) && tree.Write("error.iff", image, error);
}

const RegisterFamily kErrors("errors", WriteErrors);

}  // namespace
}  // namespace mkworld
