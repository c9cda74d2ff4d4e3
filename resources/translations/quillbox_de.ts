<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AttentionWindow</name>
    <message>
        <location filename="../../app/windows/attentionwindow.cpp" line="+40"/>
        <source>Attention !</source>
        <translation>Achtung !</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Exclamation mark</source>
        <translation>Ausrufezeichen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Close this window</source>
        <translation>Dieses Fenster schließen</translation>
    </message>
</context>
<context>
    <name>BatchConvertDialog</name>
    <message>
        <location filename="../../app/windows/library/batchconvertdialog.cpp" line="+16"/>
        <source>Convert &quot;%1&quot;</source>
        <translation>„%1“ umwandeln</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Convert %1 Packages</source>
        <translation>%1 Pakete umwandeln</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Each package gets a new name in its kind&apos;s folder and its registry entry, and the package it replaces goes to the trash, as Convert does.</source>
        <translation>Jedes Paket erhält einen neuen Namen im Ordner seiner Art und in seinem Registrierungseintrag, und das ersetzte Paket kommt in den Papierkorb, wie bei „Umwandeln“.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>each keeps its own</source>
        <translation>jedes behält seine eigene</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>New &amp;collection:</source>
        <translation>Neue &amp;Sammlung:</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Each &amp;keeps its title</source>
        <translation>Jedes &amp;behält seinen Titel</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Titles made from:</source>
        <translation>&amp;Titel bilden aus:</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Title pattern</source>
        <translation>Titelmuster</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>{title} is the package&apos;s title, {collection} its collection, {n} its number in the batch.</source>
        <translation>{title} ist der Titel des Pakets, {collection} seine Sammlung, {n} seine Nummer im Stapel.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Convert</source>
        <translation>Umwandeln</translation>
    </message>
</context>
<context>
    <name>BatchOutcomeDialog</name>
    <message>
        <location filename="../../app/windows/library/batchoutcomedialog.cpp" line="+17"/>
        <source>%1: not done: %2</source>
        <translation>%1: nicht erledigt: %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 → %2</source>
        <translation>%1 → %2</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>&amp;Open Them</source>
        <translation>Alle ö&amp;ffnen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Open &amp;Folder</source>
        <translation>&amp;Ordner öffnen</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../../cli/buildcommand.cpp" line="+84"/>
        <source>unknown compression &apos;%1&apos;</source>
        <translation>unbekannte Kompression „%1“</translation>
    </message>
    <message>
        <location line="+4"/>
        <location filename="../../cli/exportcommand.cpp" line="+92"/>
        <location filename="../../cli/librarycommand.cpp" line="+83"/>
        <source>%1: no such folder</source>
        <translation>%1: kein solcher Ordner</translation>
    </message>
    <message>
        <location filename="../../cli/console.cpp" line="+68"/>
        <source>Usage: %1 %2 %3

%4</source>
        <translation>Aufruf: %1 %2 %3

%4</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>missing operand</source>
        <translation>Operand fehlt</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>too few operands</source>
        <translation>zu wenige Operanden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>extra operand &apos;%1&apos;</source>
        <translation>überzähliger Operand „%1“</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>„%1 --help“ gibt weitere Auskunft.</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>%1: no such file</source>
        <translation>%1: keine solche Datei</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: is a folder, not a package</source>
        <translation>%1: ist ein Ordner, kein Paket</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: not a regular file</source>
        <translation>%1: keine gewöhnliche Datei</translation>
    </message>
    <message>
        <location filename="../../cli/convertcommand.cpp" line="+134"/>
        <source>%1: cannot create a private working folder: %2</source>
        <translation>%1: kein eigener Arbeitsordner anzulegen: %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1: cannot be selected</source>
        <translation>%1: kann nicht ausgewählt werden</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>%1: the package holds no files, so there is nothing to convert</source>
        <translation>%1: Das Paket enthält keine Dateien, es gibt also nichts umzuwandeln</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: %2 With --nearest-form it is converted with the collection &quot;%3&quot; and the title &quot;%4&quot;.</source>
        <translation>%1: %2 Mit --nearest-form wird es mit der Sammlung „%3“ und dem Titel „%4“ umgewandelt.</translation>
    </message>
    <message>
        <location line="+87"/>
        <source>--kind is required</source>
        <translation>--kind ist nötig</translation>
    </message>
    <message>
        <location line="+3"/>
        <location filename="../../cli/extractcommand.cpp" line="+63"/>
        <location filename="../../cli/librarycommand.cpp" line="-13"/>
        <source>unknown kind &apos;%1&apos;</source>
        <translation>unbekannte Art „%1“</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>--jobs takes a number from 1 to %1</source>
        <translation>--jobs nimmt eine Zahl von 1 bis %1</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>%1 of %2 packages were not converted</source>
        <translation>%1 von %2 Paketen wurden nicht umgewandelt</translation>
    </message>
    <message>
        <location filename="../../cli/console.cpp" line="+26"/>
        <source>%1: %2 of its files not extracted</source>
        <translation>%1: %2 seiner Dateien nicht entpackt</translation>
    </message>
    <message>
        <location filename="../../cli/exportcommand.cpp" line="-54"/>
        <location filename="../../cli/extractcommand.cpp" line="-37"/>
        <source>cannot create a private working folder: %1</source>
        <translation>kein eigener Arbeitsordner anzulegen: %1</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>--format is required</source>
        <translation>--format ist nötig</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>unknown format &apos;%1&apos;</source>
        <translation>unbekanntes Format „%1“</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>%1: left out: %2</source>
        <translation>%1: weggelassen: %2</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 of %2 packages were not exported</source>
        <translation>%1 von %2 Paketen wurden nicht exportiert</translation>
    </message>
    <message>
        <location filename="../../cli/extractcommand.cpp" line="+10"/>
        <source>%1: not copied to %2: %3</source>
        <translation>%1: nicht nach %2 kopiert: %3</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>cannot tell the kind of %1 from its extension; name it with --kind</source>
        <translation>die Art von %1 ist an der Endung nicht zu erkennen; nennen Sie sie mit --kind</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%1: cannot create the folder</source>
        <translation>%1: der Ordner kann nicht angelegt werden</translation>
    </message>
    <message>
        <location filename="../../cli/main.cpp" line="+25"/>
        <source>Lists the files stored in each package (name, size, date and time) and
the collection, title and ID from its Content.ini.  A date is the
cabinet&apos;s own local time, without a time zone; it is not UTC.

  --json       write one JSON array for scripts, an object per package;
               it gives each file&apos;s attributes, folder and compression
               too, and the cabinet&apos;s set ID, index and totals
  -h, --help   show this help</source>
        <translation>Listet die in jedem Paket gespeicherten Dateien (Name, Größe, Datum und
Uhrzeit) und Sammlung, Titel und ID aus seiner Content.ini.  Ein Datum ist
die eigene Ortszeit des Cabinets, ohne Zeitzone; es ist nicht UTC.

  --json       ein JSON-Array für Skripte schreiben, ein Objekt je Paket;
               es nennt auch Attribute, Ordner und Kompression jeder
               Datei sowie Set-ID, Index und Summen des Cabinets
  -h, --help   diese Hilfe zeigen</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>list the files and the description of packages</source>
        <translation>Dateien und Beschreibung von Paketen auflisten</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Extracts every file of PACKAGE into DIR, which is created when missing;
files of the same name are replaced.  Names that would land outside DIR
are refused and named on stderr.

  --media       copy only what the window&apos;s Extract copies: the sounds
                (*.mid, *.wav) of a sound package, the pictures (*.bmp,
                *.gif, *.jpg) of any other, from the package&apos;s top level
  --kind KIND   the package&apos;s kind for --media (letter, ecard, sound,
                animation, skin); by default taken from the extension:
                .imw sound, .imi animation, .ims skin, .imf letter
  -h, --help    show this help</source>
        <translation>Entpackt jede Datei von PACKAGE nach DIR, das angelegt wird, wo es fehlt;
Dateien gleichen Namens werden ersetzt.  Namen, die außerhalb von DIR
landen würden, werden abgelehnt und auf stderr genannt.

  --media       nur kopieren, was „Entpacken“ im Fenster kopiert: die Klänge
                (*.mid, *.wav) eines Klangpakets, die Bilder (*.bmp,
                *.gif, *.jpg) jedes anderen, aus der obersten Ebene des Pakets
  --kind KIND   die Art des Pakets für --media (letter, ecard, sound,
                animation, skin); sonst nach der Endung:
                .imw sound, .imi animation, .ims skin, .imf letter
  -h, --help    diese Hilfe zeigen</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>extract a package&apos;s files, or only its media</source>
        <translation>die Dateien eines Pakets entpacken, oder nur seine Medien</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Builds CABINET from the files in DIR and its sub-folders, each stored
under its path relative to DIR.  An existing CABINET is replaced once
the new one is complete.

  --compression METHOD   none, mszip (the default), or lzx:15 to lzx:21
                         (the LZX window, 32 KB to 2 MB)
  -h, --help             show this help</source>
        <translation>Baut CABINET aus den Dateien in DIR und seinen Unterordnern, jede unter
ihrem Pfad relativ zu DIR gespeichert.  Ein vorhandenes CABINET wird
ersetzt, sobald das neue vollständig ist.

  --compression METHOD   none, mszip (die Vorgabe) oder lzx:15 bis lzx:21
                         (das LZX-Fenster, 32 KB bis 2 MB)
  -h, --help             diese Hilfe zeigen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>build a cabinet from a folder</source>
        <translation>ein Cabinet aus einem Ordner bauen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Gives each PACKAGE a new collection and title, as the window program&apos;s
Convert does: the mail client&apos;s registry entry for the package gets the
new values, the new package is named &quot;_collection-title&quot; (with &quot;#1&quot;,
&quot;#2&quot; ... when that name is taken) in the kind&apos;s folder of the client
data folder, the PACKAGE itself goes to the desktop&apos;s trash once the new
one is in place, and the new package is handed to the desktop&apos;s &quot;open&quot;.
Each package is unpacked into a private working folder; one that fails
leaves its PACKAGE as it was and does not stop the others.

  --kind KIND         letter, ecard, sound, animation or skin (required)
  --collection TEXT   the new collection; by default each package&apos;s own
  --title TEXT        the new title; by default each package&apos;s own
  --no-open           do not hand the new packages to the desktop
  --delete            delete each replaced PACKAGE instead of moving it
                      to the trash
  --nearest-form      write characters a package&apos;s code page cannot
                      store in their nearest form (&quot;Ł&quot; as &quot;L&quot;);
                      without it such a package is not converted
  --jobs N            convert N packages at once (default 1)
  -h, --help          show this help

Each converted package is reported as &quot;PACKAGE -&gt; NEW PATH&quot;; on a
terminal a progress bar shows how far the batch is.  The client data
folder is the mail client&apos;s (HKEY_CURRENT_USER\Software\IncrediMail
ApplicationPath), else Quillbox&apos;s own library folder.</source>
        <translation>Gibt jedem PACKAGE eine neue Sammlung und einen neuen Titel, wie es
„Umwandeln“ im Fenster tut: Der Registrierungseintrag des Mailprogramms
für das Paket erhält die neuen Werte, das neue Paket heißt
„_sammlung-titel“ (mit „#1“, „#2“ … wenn der Name vergeben ist) im
Ordner der Art im Datenordner des Mailprogramms, PACKAGE selbst kommt in
den Papierkorb, sobald das neue an seinem Platz ist, und das neue Paket
wird dem „Öffnen“ der Arbeitsumgebung übergeben.  Jedes Paket wird in
einen eigenen Arbeitsordner entpackt; eines, das scheitert, lässt sein
PACKAGE, wie es war, und hält die anderen nicht auf.

  --kind KIND         letter, ecard, sound, animation oder skin (nötig)
  --collection TEXT   die neue Sammlung; sonst die jedes Pakets
  --title TEXT        der neue Titel; sonst der jedes Pakets
  --no-open           die neuen Pakete nicht der Arbeitsumgebung übergeben
  --delete            jedes ersetzte PACKAGE löschen, statt es in den
                      Papierkorb zu verschieben
  --nearest-form      Zeichen, die die Codepage eines Pakets nicht
                      speichern kann, in ihrer nächsten Form schreiben
                      („Ł“ als „L“); ohne das wird ein solches Paket
                      nicht umgewandelt
  --jobs N            N Pakete zugleich umwandeln (Vorgabe 1)
  -h, --help          diese Hilfe zeigen

Jedes umgewandelte Paket wird als „PACKAGE -&gt; NEW PATH“ gemeldet; auf
einem Terminal zeigt ein Fortschrittsbalken, wie weit der Stapel ist.
Der Datenordner ist der des Mailprogramms (Wert ApplicationPath von
HKEY_CURRENT_USER\Software\IncrediMail), sonst Quillbox&apos; eigener
Bibliotheksordner.</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>give packages a new collection and title</source>
        <translation>Paketen eine neue Sammlung und einen neuen Titel geben</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Writes each PACKAGE as a standard document that other mail clients and
browsers open, named after its collection and title; an existing file
is never replaced (&quot;NAME (2)&quot; is written instead).  The mail client&apos;s
private markers are resolved, and scripts, event handlers and anything
the page would fetch from elsewhere are left out and named on stderr.
One package that fails does not stop the others.

  --format FORMAT   html (one web page, its pictures inside it), eml (a
                    mail template: the page with its pictures as inline
                    parts, a sound attached) or folder (the page and its
                    pictures side by side, as stationery)
  --out DIR         the folder to write into (default: the current one)
  --json            write one JSON array for scripts, an object per
                    package: package, path, dropped, error
  -h, --help        show this help

Each exported package is reported as &quot;PACKAGE -&gt; PATH&quot;.</source>
        <translation>Schreibt jedes PACKAGE als Standarddokument, das andere Mailprogramme und
Browser öffnen, benannt nach Sammlung und Titel; eine vorhandene Datei
wird nie ersetzt (stattdessen wird „NAME (2)“ geschrieben).  Die privaten
Marken des Mailprogramms werden aufgelöst, und Skripte, Ereignisbehandler
und alles, was die Seite von anderswo holen würde, werden weggelassen und
auf stderr genannt.  Ein Paket, das scheitert, hält die anderen nicht auf.

  --format FORMAT   html (eine Webseite, ihre Bilder darin), eml (eine
                    Mailvorlage: die Seite mit ihren Bildern als
                    eingebettete Teile, ein Klang angehängt) oder folder
                    (die Seite und ihre Bilder nebeneinander, als
                    Briefpapier)
  --out DIR         der Ordner, in den geschrieben wird (Vorgabe: der
                    aktuelle)
  --json            ein JSON-Array für Skripte schreiben, ein Objekt je
                    Paket: package, path, dropped, error
  -h, --help        diese Hilfe zeigen

Jedes exportierte Paket wird als „PACKAGE -&gt; PATH“ gemeldet.</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>write packages as web pages, mail templates or folders</source>
        <translation>Pakete als Webseiten, Mailvorlagen oder Ordner schreiben</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Lists every package of the collection with its kind, collection, title
and path, from the index the window program&apos;s library keeps; packages
new or changed since are read first, and those gone are forgotten.
The collection is the kind folders of the mail client&apos;s data folder and
of Quillbox&apos;s own library folder, and the folders added in the library
window; with FOLDER, only the packages in and under each FOLDER.  A
damaged package is listed with what is wrong with it.

  --kind KIND     only packages of KIND (letter, ecard, sound,
                  animation, skin)
  --search TEXT   only packages whose collection, title or file name
                  holds TEXT, letter case ignored
  --json          write one JSON array for scripts, an object per
                  package: path, kind, collection, title, id, size,
                  modified, damaged, problem
  -h, --help      show this help

The index lies in $XDG_CACHE_HOME/quillbox/library.sqlite.</source>
        <translation>Listet jedes Paket der Sammlung mit Art, Sammlung, Titel und Pfad auf,
aus dem Index, den die Bibliothek des Fensterprogramms führt; Pakete, die
seitdem neu sind oder sich geändert haben, werden zuerst gelesen, und
verschwundene werden vergessen.  Die Sammlung sind die Art-Ordner des
Datenordners des Mailprogramms und des eigenen Bibliotheksordners von
Quillbox sowie die im Bibliotheksfenster hinzugefügten Ordner; mit FOLDER
nur die Pakete in und unter jedem FOLDER.  Ein beschädigtes Paket wird mit
dem aufgeführt, was daran nicht stimmt.

  --kind KIND     nur Pakete der Art KIND (letter, ecard, sound,
                  animation, skin)
  --search TEXT   nur Pakete, deren Sammlung, Titel oder Dateiname TEXT
                  enthält, ohne Rücksicht auf Groß- und Kleinschreibung
  --json          ein JSON-Array für Skripte schreiben, ein Objekt je
                  Paket: path, kind, collection, title, id, size,
                  modified, damaged, problem
  -h, --help      diese Hilfe anzeigen

Der Index liegt in $XDG_CACHE_HOME/quillbox/library.sqlite.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>list the whole collection from the library&apos;s index</source>
        <translation>die ganze Sammlung aus dem Index der Bibliothek auflisten</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Usage: %1 COMMAND [OPTIONS] ARGUMENTS...

Lists, extracts, builds and converts the content packages of the
IncrediMail mail client, as the Quillbox window program does.

Commands:
</source>
        <translation>Aufruf: %1 COMMAND [OPTIONS] ARGUMENTS...

Listet, entpackt, baut und wandelt die Inhaltspakete des Mailprogramms
IncrediMail um, wie es das Fensterprogramm Quillbox tut.

Befehle:
</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>
  -h, --help   show this help
  --version    show the version

&apos;%1 COMMAND --help&apos; describes a command.  Exit status: 0 when all
went well, 1 when something failed, 2 for a wrong command line.</source>
        <translation>
  -h, --help   diese Hilfe zeigen
  --version    die Version zeigen

„%1 COMMAND --help“ beschreibt einen Befehl.  Rückgabewert: 0, wenn
alles gut ging, 1, wenn etwas scheiterte, 2 bei falschem Aufruf.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>missing command</source>
        <translation>Befehl fehlt</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+15"/>
        <source>unknown command &apos;%1&apos;</source>
        <translation>unbekannter Befehl „%1“</translation>
    </message>
    <message>
        <location filename="../../cli/librarycommand.cpp" line="+6"/>
        <source>the library&apos;s index %1 cannot be opened: %2</source>
        <translation>der Index der Bibliothek %1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>the library&apos;s index could not be brought up to date: %1</source>
        <translation>der Index der Bibliothek konnte nicht auf den neuesten Stand gebracht werden: %1</translation>
    </message>
</context>
<context>
    <name>ExportAction</name>
    <message>
        <location filename="../../app/windows/exportaction.cpp" line="+20"/>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren …</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Export the package as a web page, a mail template or a stationery folder</source>
        <translation>Das Paket als Webseite, Mailvorlage oder Briefpapier-Ordner exportieren</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>No file is selected, so there is nothing to export.
Please select a file first.</source>
        <translation>Keine Datei ist ausgewählt, es gibt also nichts zu exportieren.
Bitte wählen Sie zuerst eine Datei aus.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Export the package as:</source>
        <translation>Das Paket exportieren als:</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Export to folder</source>
        <translation>In Ordner exportieren</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The package was exported as %1.</source>
        <translation>Das Paket wurde als %1 exportiert.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Left out:
%1</source>
        <translation>Weggelassen:
%1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Open Folder</source>
        <translation>Ordner ö&amp;ffnen</translation>
    </message>
</context>
<context>
    <name>ExportFormatQuestion</name>
    <message>
        <location filename="../../app/widgets/exportformatquestion.cpp" line="+20"/>
        <source>Web page (.html)</source>
        <translation>Webseite (.html)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Mail template (.eml)</source>
        <translation>Mailvorlage (.eml)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stationery folder</source>
        <translation>Briefpapier-Ordner</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
</context>
<context>
    <name>LibraryAction</name>
    <message>
        <location filename="../../app/windows/libraryaction.cpp" line="+13"/>
        <source>&amp;Library...</source>
        <translation>&amp;Bibliothek …</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Show every package of the collection</source>
        <translation>Jedes Paket der Sammlung zeigen</translation>
    </message>
</context>
<context>
    <name>LibraryModel</name>
    <message>
        <location filename="../../app/windows/library/librarymodel.cpp" line="+104"/>
        <source>%1
%2, %3</source>
        <translation>%1
%2, %3</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Damaged: %1</source>
        <translation>Beschädigt: %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1, %2, %3</source>
        <translation>%1, %2, %3</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>no collection</source>
        <translation>keine Sammlung</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>, damaged</source>
        <translation>, beschädigt</translation>
    </message>
</context>
<context>
    <name>LibraryWindow</name>
    <message>
        <location filename="../../app/windows/library/librarywindow.cpp" line="+81"/>
        <source>Quillbox Library</source>
        <translation>Quillbox-Bibliothek</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>The library&apos;s index cannot be opened: %1</source>
        <translation>Der Index der Bibliothek kann nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>&amp;Search:</source>
        <translation>&amp;Suchen:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Collection, title or file name</source>
        <translation>Sammlung, Titel oder Dateiname</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>So&amp;rt by:</source>
        <translation>So&amp;rtieren nach:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Collection</source>
        <translation>Sammlung</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>File name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Newest first</source>
        <translation>Neueste zuerst</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Largest first</source>
        <translation>Größte zuerst</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Kinds and collections</source>
        <translation>Arten und Sammlungen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Packages</source>
        <translation>Pakete</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Convert...</source>
        <translation>&amp;Umwandeln …</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Export...</source>
        <translation>&amp;Exportieren …</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>E&amp;xtract...</source>
        <translation>E&amp;ntpacken …</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+459"/>
        <source>Move to &amp;Trash</source>
        <translation>In den &amp;Papierkorb</translation>
    </message>
    <message>
        <location line="-457"/>
        <source>&amp;Add Folder...</source>
        <translation>Ordner &amp;hinzufügen …</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Reading packages</source>
        <translation>Pakete werden gelesen</translation>
    </message>
    <message>
        <location line="+96"/>
        <source>All packages (%1)</source>
        <translation>Alle Pakete (%1)</translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+6"/>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>(no collection)</source>
        <translation>(keine Sammlung)</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>%1 of %2 packages</source>
        <translation>%1 von %2 Paketen</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>Looking for packages...</source>
        <translation>Pakete werden gesucht …</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Reading packages: %1 of %2</source>
        <translation>Pakete werden gelesen: %1 von %2</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The library&apos;s index could not be brought up to date: %1</source>
        <translation>Der Index der Bibliothek konnte nicht auf den neuesten Stand gebracht werden: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Packages: %1, damaged: %2</source>
        <translation>Pakete: %1, beschädigt: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Packages: %1</source>
        <translation>Pakete: %1</translation>
    </message>
    <message>
        <location line="+166"/>
        <source>Converted: %1 of %2.</source>
        <translation>Umgewandelt: %1 von %2.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Exported to %3: %1 of %2.</source>
        <translation>Nach %3 exportiert: %1 von %2.</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Pictures and sounds extracted into %3, each package&apos;s into a folder of its own: %1 of %2.</source>
        <translation>Bilder und Klänge nach %3 entpackt, jedes Paket in einen eigenen Ordner: %1 von %2.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Move &quot;%1&quot; to the trash?</source>
        <translation>„%1“ in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Move these %1 packages to the trash?</source>
        <translation>Diese %1 Pakete in den Papierkorb verschieben?</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Not moved to the trash: %1 of %2.</source>
        <translation>Nicht in den Papierkorb verschoben: %1 von %2.</translation>
    </message>
    <message>
        <location line="-227"/>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>%1: %2 of %3</source>
        <translation>%1: %2 von %3</translation>
    </message>
    <message>
        <location line="+73"/>
        <source>Convert</source>
        <translation>Umwandeln</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>It could not be selected.</source>
        <translation>Es konnte nicht ausgewählt werden.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>It holds no files, so there is nothing to convert.</source>
        <translation>Es enthält keine Dateien, es gibt also nichts umzuwandeln.</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Export the packages as:</source>
        <translation>Die Pakete exportieren als:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Export to folder</source>
        <translation>In Ordner exportieren</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Extract into folder</source>
        <translation>In Ordner entpacken</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Extract</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>They can be restored from the desktop&apos;s trash.</source>
        <translation>Sie lassen sich aus dem Papierkorb des Desktops wiederherstellen.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Move to Trash</source>
        <translation>In den Papierkorb</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Add a folder to the library</source>
        <translation>Einen Ordner zur Bibliothek hinzufügen</translation>
    </message>
</context>
<context>
    <name>QuillboxApplication</name>
    <message>
        <location filename="../../app/startup/quillboxapplication.cpp" line="+75"/>
        <source>An unexpected error occurred.</source>
        <translation>Ein unerwarteter Fehler ist aufgetreten.</translation>
    </message>
</context>
<context>
    <name>RadioGroup</name>
    <message>
        <location filename="../../content/kinds.cpp" line="+19"/>
        <source>Letter</source>
        <translation>Brief</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Ecard</source>
        <translation>E-Karte</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sound</source>
        <translation>Klang</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Animation</source>
        <translation>Animation</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Skin</source>
        <translation>Skin</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <location filename="../../app/startup/singleinstance.cpp" line="+120"/>
        <source>Quillbox is already running but does not answer (%1).</source>
        <translation>Quillbox läuft bereits, antwortet aber nicht (%1).</translation>
    </message>
</context>
<context>
    <name>TCABFile</name>
    <message>
        <location filename="../../cabinet/cabfiles.cpp" line="+29"/>
        <source>No error</source>
        <translation>Kein Fehler</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Failure opening file to be stored in cabinet</source>
        <translation>Die im Cabinet zu speichernde Datei konnte nicht geöffnet werden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Failure reading file to be stored in cabinet</source>
        <translation>Die im Cabinet zu speichernde Datei konnte nicht gelesen werden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Insufficient memory in FCI</source>
        <translation>Zu wenig Speicher in FCI</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Could not create a temporary file</source>
        <translation>Eine temporäre Datei konnte nicht angelegt werden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unknown compression type</source>
        <translation>Unbekannte Kompressionsart</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Could not create cabinet file</source>
        <translation>Die Cabinet-Datei konnte nicht angelegt werden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Client requested abort</source>
        <translation>Abbruch durch den Aufrufer</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Failure compressing data</source>
        <translation>Fehler beim Komprimieren der Daten</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <location line="+86"/>
        <source>the file cannot be opened</source>
        <translation>die Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it is not a cabinet</source>
        <translation>es ist kein Cabinet-Archiv</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>its cabinet format version is unknown</source>
        <translation>seine Version des Cabinet-Formats ist unbekannt</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it is damaged</source>
        <translation>es ist beschädigt</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>there is not enough memory</source>
        <translation>es ist nicht genug Speicher frei</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it uses a compression method that is not known</source>
        <translation>es verwendet eine unbekannte Kompressionsart</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>its compressed data is damaged</source>
        <translation>seine komprimierten Daten sind beschädigt</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>a file could not be written</source>
        <translation>eine Datei konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>its reserved areas do not agree</source>
        <translation>seine reservierten Bereiche stimmen nicht überein</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it is one part of a set split over several cabinets</source>
        <translation>es ist ein Teil eines über mehrere Cabinets verteilten Satzes</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the extraction was stopped</source>
        <translation>das Entpacken wurde angehalten</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it ends before its data does</source>
        <translation>es endet vor seinen Daten</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the cabinet library reported error %1</source>
        <translation>die Cabinet-Bibliothek meldete Fehler %1</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Cannot open &quot;%1&quot;.</source>
        <translation>„%1“ kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The cabinet library &quot;%1&quot; cannot be loaded.</source>
        <translation>Die Cabinet-Bibliothek „%1“ kann nicht geladen werden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&quot;%1&quot; is not a cabinet.</source>
        <translation>„%1“ ist kein Cabinet.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Cannot build &quot;%1&quot;: %2.</source>
        <translation>„%1“ kann nicht gebaut werden: %2.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Cannot read &quot;%1&quot;: %2.</source>
        <translation>„%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Work on &quot;%1&quot; was stopped before it was done.</source>
        <translation>Die Arbeit an „%1“ wurde vor ihrem Ende angehalten.</translation>
    </message>
    <message>
        <location filename="../../cabinet/cabfilesread.cpp" line="+255"/>
        <source>%1: not extracted, as %2</source>
        <translation>%1: nicht entpackt, da %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: written as %2, as Windows cannot store control characters in a name</source>
        <translation>%1: als %2 geschrieben, da Windows keine Steuerzeichen in einem Namen speichern kann</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Some files of &quot;%1&quot; could not be written under their stored names:
%2</source>
        <translation>Einige Dateien von „%1“ konnten nicht unter ihrem gespeicherten Namen geschrieben werden:
%2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>more than %1 files</source>
        <translation>mehr als %1 Dateien</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>more than %1</source>
        <translation>mehr als %1</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&quot;%1&quot; was not unpacked completely: it would unpack to %2, more than any real package holds.</source>
        <translation>„%1“ wurde nicht vollständig entpackt: Es ergäbe %2, mehr als jedes echte Paket enthält.</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>a folder on its way there is a link</source>
        <translation>ein Ordner auf dem Weg dorthin ist eine Verknüpfung</translation>
    </message>
    <message>
        <location filename="../../cabinet/cabfileswrite.cpp" line="+83"/>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation>Die Datei „%1“ kann nicht geöffnet werden. %2</translation>
    </message>
    <message>
        <location filename="../../cabinet/cabinetmessages.cpp" line="+52"/>
        <source>and %1 more.</source>
        <translation>und %1 weitere.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location filename="../../cabinet/storedname.cpp" line="+60"/>
        <source>it is an absolute path</source>
        <translation>es ist ein absoluter Pfad</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it names a drive</source>
        <translation>es nennt ein Laufwerk</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it leads out of the target folder</source>
        <translation>es führt aus dem Zielordner hinaus</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it names no file</source>
        <translation>es nennt keine Datei</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>an empty name</source>
        <translation>ein leerer Name</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <location filename="../../app/windows/mainwindowaccess.cpp" line="+141"/>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Content kind</source>
        <translation>Inhaltsart</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="+171"/>
        <source>Quillbox</source>
        <translation>Quillbox</translation>
    </message>
    <message>
        <location line="+118"/>
        <source>Old Collection:</source>
        <translation>Alte Sammlung:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Old Title:</source>
        <translation>Alter Titel:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>New Collection:</source>
        <translation>Neue Sammlung:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>New Title:</source>
        <translation>Neuer Titel:</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Select a IncrediMail content file</source>
        <translation>Eine IncrediMail-Inhaltsdatei auswählen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Convert</source>
        <translation>Umwandeln</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Embed new collection and/or title in IncrediMail content file</source>
        <translation>Neue Sammlung und/oder neuen Titel in die IncrediMail-Inhaltsdatei schreiben</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Extract</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Extract images and sounds for later use</source>
        <translation>Bilder und Klänge zur späteren Verwendung entpacken</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Play sound file</source>
        <translation>Klangdatei abspielen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Full preview</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>View content fullscreen</source>
        <translation>Inhalt im Vollbild ansehen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Stop playing sound file</source>
        <translation>Klangdatei anhalten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Display help information about this program</source>
        <translation>Hilfe zu diesem Programm anzeigen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Close this program</source>
        <translation>Dieses Programm schließen</translation>
    </message>
    <message>
        <location line="+228"/>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <location line="+90"/>
        <source>Convert with the nearest form the package can store?

Collection: %1
Title: %2</source>
        <translation>Mit der nächstliegenden Form umwandeln, die das Paket speichern kann?

Sammlung: %1
Titel: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Use the &amp;nearest form</source>
        <translation>&amp;Nächstliegende Form verwenden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Change the text</source>
        <translation>&amp;Text ändern</translation>
    </message>
</context>
<context>
    <name>TfrmWarning</name>
    <message>
        <location filename="../../app/windows/UnitWarning.cpp" line="+9"/>
        <source>IncrediMail is still open,</source>
        <translation>IncrediMail ist noch geöffnet,</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>you have to close it before continuing!</source>
        <translation>Sie müssen es schließen, bevor Sie fortfahren!</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>It seems IncrediMail is opened.</source>
        <translation>IncrediMail scheint geöffnet zu sein.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>You need to close it as Quillbox will not</source>
        <translation>Bitte schließen Sie es, da Quillbox sonst nicht</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>function properly otherwise. </source>
        <translation>richtig funktioniert. </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Now close IncrediMail before clicking the OK button.</source>
        <translation>Schließen Sie IncrediMail jetzt und klicken Sie dann auf OK.</translation>
    </message>
</context>
<context>
    <name>TfrmZoom</name>
    <message>
        <location filename="../../content/zoompreview.h" line="+12"/>
        <source>Content Preview</source>
        <translation>Inhaltsvorschau</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Close Preview</source>
        <translation>Vorschau schließen</translation>
    </message>
</context>
<context>
    <name>access keys</name>
    <message>
        <location filename="../../app/windows/mainwindowaccess.cpp" line="-30"/>
        <source>O</source>
        <comment>Old Collection:</comment>
        <translation>l</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>d</source>
        <comment>Old Title:</comment>
        <translation>r</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>N</source>
        <comment>New Collection:</comment>
        <translation>N</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>i</source>
        <comment>New Title:</comment>
        <translation>i</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>S</source>
        <comment>Select</comment>
        <translation>w</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>C</source>
        <comment>Convert</comment>
        <translation>U</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>E</source>
        <comment>Extract</comment>
        <translation>E</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>P</source>
        <comment>Play</comment>
        <translation>p</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>F</source>
        <comment>Full preview</comment>
        <translation>V</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>t</source>
        <comment>Stop</comment>
        <translation>o</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>H</source>
        <comment>Help</comment>
        <translation>H</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>x</source>
        <comment>Exit</comment>
        <translation>d</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>L</source>
        <comment>Letter</comment>
        <translation>B</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>r</source>
        <comment>Ecard</comment>
        <translation>a</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>u</source>
        <comment>Sound</comment>
        <translation>K</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>A</source>
        <comment>Animation</comment>
        <translation>m</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>k</source>
        <comment>Skin</comment>
        <translation>S</translation>
    </message>
</context>
<context>
    <name>content</name>
    <message>
        <location filename="../../content/convertpackage.h" line="+31"/>
        <source>No file is selected, so there is nothing to convert.</source>
        <translation>Es ist keine Datei ausgewählt, daher gibt es nichts umzuwandeln.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Please select a file first, then try this button again.</source>
        <translation>Bitte wählen Sie zuerst eine Datei aus und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 is damaged (%2), so it is not converted. Nothing was changed.</source>
        <translation>%1 ist beschädigt (%2) und wird daher nicht umgewandelt. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%1 could not be unpacked whole (%2), so it is not converted. Nothing was changed.</source>
        <translation>%1 konnte nicht vollständig entpackt werden (%2) und wird daher nicht umgewandelt. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The registry&apos;s old values cannot be recorded in %1, so nothing is converted. Nothing was changed.</source>
        <translation>Die alten Werte der Registrierung können nicht in %1 festgehalten werden, daher wird nichts umgewandelt. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The registry entry could not be set back yet; Quillbox sets it back at its next start.</source>
        <translation>Der Registrierungseintrag konnte noch nicht zurückgesetzt werden; Quillbox setzt ihn beim nächsten Start zurück.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The new package cannot be written to %1: the folder does not exist or cannot be written. Nothing was changed.</source>
        <translation>Das neue Paket kann nicht nach %1 geschrieben werden: Der Ordner fehlt oder ist schreibgeschützt. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The new package&apos;s file name would be %1 bytes long, more than a file name may be. Shorten the collection or the title. Nothing was changed.</source>
        <translation>Der Dateiname des neuen Pakets wäre %1 Bytes lang, länger als ein Dateiname sein darf. Kürzen Sie die Sammlung oder den Titel. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>There is no folder for the new package. Nothing was changed.</source>
        <translation>Es gibt keinen Ordner für das neue Paket. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The new package could not be built. %1

%2 is unchanged.</source>
        <translation>Das neue Paket konnte nicht erstellt werden. %1

%2 ist unverändert.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The new package could not be put in place as %1.

%2 is unchanged.</source>
        <translation>Das neue Paket konnte nicht als %1 abgelegt werden.

%2 ist unverändert.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The new collection or title cannot be stored in %1: its texts are in %2, which has no %3. Nothing was changed.</source>
        <translation>Die neue Sammlung oder der neue Titel kann nicht in %1 gespeichert werden: Seine Texte sind in %2 gespeichert, das diese Zeichen nicht enthält: %3. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The package has no usable ID, so the mail client&apos;s registry was not changed.</source>
        <translation>Das Paket hat keine verwendbare ID, daher wurde die Registrierung des Mailprogramms nicht geändert.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The new package did not read back whole from %1 (%2), so it was removed.

%3 is unchanged.</source>
        <translation>Das neue Paket ließ sich aus %1 nicht vollständig zurücklesen (%2) und wurde daher entfernt.

%3 ist unverändert.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The new package is in place, but %1 could not be deleted (read-only or in use).</source>
        <translation>Das neue Paket ist abgelegt, aber %1 konnte nicht gelöscht werden (schreibgeschützt oder in Gebrauch).</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The new package is in place, but %1 could not be moved to the trash, so it stays where it was.</source>
        <translation>Das neue Paket ist an seinem Platz, aber %1 konnte nicht in den Papierkorb verschoben werden und bleibt daher, wo es war.</translation>
    </message>
    <message>
        <location filename="../../content/mediaops.h" line="+18"/>
        <source>Select a directory to save the sounds in</source>
        <translation>Ordner zum Speichern der Klänge auswählen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Select a directory to save the graphics in</source>
        <translation>Ordner zum Speichern der Bilder auswählen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>No soundfile is selected, so there is nothing to play.</source>
        <translation>Es ist keine Klangdatei ausgewählt, daher gibt es nichts abzuspielen.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Please select a soundfile first, then try this button</source>
        <translation>Bitte wählen Sie zuerst eine Klangdatei aus und versuchen Sie</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>again.</source>
        <translation>es dann erneut.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Not every file could be copied to %1.

Not copied:
%2</source>
        <translation>Nicht jede Datei konnte nach %1 kopiert werden.

Nicht kopiert:
%2</translation>
    </message>
    <message>
        <location filename="../../content/library/batchactions.cpp" line="+77"/>
        <source>The folder %1 cannot be made.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <location line="+8"/>
        <location filename="../../content/mediaops.h" line="+1"/>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>It holds no pictures or sounds to extract.</source>
        <translation>Es enthält keine Bilder oder Klänge zum Entpacken.</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Left out: %1</source>
        <translation>Weggelassen: %1</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>It could not be moved to the trash.</source>
        <translation>Es konnte nicht in den Papierkorb verschoben werden.</translation>
    </message>
    <message>
        <location filename="../../content/selectpackage.h" line="+20"/>
        <source>Cannot open! %1 not found.</source>
        <translation>Öffnen nicht möglich! %1 wurde nicht gefunden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cannot open! The name of %1 holds bytes that are no UTF-8 (shown as �), which the file dialog cannot pass on. Drop the file on the window or open it with &quot;quillbox FILE&quot; instead, or rename it.</source>
        <translation>Öffnen nicht möglich! Der Name von %1 enthält Bytes, die kein UTF-8 sind (als � angezeigt), und der Dateidialog kann ihn nicht weitergeben. Ziehen Sie die Datei stattdessen auf das Fenster, öffnen Sie sie mit „quillbox DATEI“ oder benennen Sie sie um.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The package &quot;%1&quot; is damaged and was read only in part.</source>
        <translation>Das Paket „%1“ ist beschädigt und wurde nur teilweise gelesen.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The package &quot;%1&quot; was read only in part.</source>
        <translation>Das Paket „%1“ wurde nur teilweise gelesen.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The package &quot;%1&quot; could not be unpacked whole: the working folder &quot;%2&quot; did not take all of its files (the disk may be full, or the folder gone).</source>
        <translation>Das Paket „%1“ konnte nicht vollständig entpackt werden: Der Arbeitsordner „%2“ hat nicht alle seine Dateien aufgenommen (der Datenträger ist vielleicht voll oder der Ordner verschwunden).</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Not read:</source>
        <translation>Nicht gelesen:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it is not a cabinet</source>
        <translation>es ist kein Cabinet-Archiv</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>What could be read is shown.</source>
        <translation>Angezeigt wird, was gelesen werden konnte.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>None of its files could be read.</source>
        <translation>Keine seiner Dateien konnte gelesen werden.</translation>
    </message>
    <message>
        <location filename="../../content/workfolder.h" line="+61"/>
        <source>it is not a regular file</source>
        <translation>sie ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>a folder of that name is in the way</source>
        <translation>ein Ordner dieses Namens ist im Weg</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>the file there is read-only</source>
        <translation>die Datei dort ist schreibgeschützt</translation>
    </message>
    <message>
        <location filename="../../content/convertreport.cpp" line="+13"/>
        <source>The package was converted</source>
        <translation>Das Paket wurde umgewandelt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The conversion was undone</source>
        <translation>Die Umwandlung wurde rückgängig gemacht</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The conversion could not be undone</source>
        <translation>Die Umwandlung konnte nicht rückgängig gemacht werden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>New package:</source>
        <translation>Neues Paket:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Asking the desktop which program takes it…</source>
        <translation>Die Arbeitsumgebung wird gefragt, welches Programm es übernimmt …</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Handed over to %1.</source>
        <translation>An %1 übergeben.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Handed over to the desktop&apos;s program for it.</source>
        <translation>An das Programm übergeben, das die Arbeitsumgebung dafür vorsieht.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not opened: Quillbox itself opens this type here, so the package waits in its folder for the mail client.</source>
        <translation>Nicht geöffnet: Hier öffnet Quillbox selbst diesen Typ, daher wartet das Paket in seinem Ordner auf das Mailprogramm.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The desktop could not open it; the package waits in its folder for the mail client.</source>
        <translation>Die Arbeitsumgebung konnte es nicht öffnen; das Paket wartet in seinem Ordner auf das Mailprogramm.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>What could not be done:</source>
        <translation>Was nicht getan werden konnte:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Copy path</source>
        <translation>Pfad kopieren</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <location filename="../../content/convertundo.h" line="+20"/>
        <source>Undo cannot bring back the mail client&apos;s index files (Content.ucd, Content.xml) that Convert set aside; the mail client builds them anew.</source>
        <translation>„Rückgängig“ kann die Indexdateien des Mailprogramms (Content.ucd, Content.xml), die beim Umwandeln beiseitegelegt wurden, nicht zurückholen; das Mailprogramm legt sie neu an.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Undone: %1 is back, and the new package is removed.</source>
        <translation>Rückgängig gemacht: %1 ist wieder da, und das neue Paket ist entfernt.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 cannot be put back: it is no longer in the trash, or a file of that name has come since. Nothing was changed.</source>
        <translation>%1 kann nicht zurückgelegt werden: Es ist nicht mehr im Papierkorb, oder inzwischen gibt es eine Datei dieses Namens. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The mail client&apos;s registry entry could not be set back.</source>
        <translation>Der Registrierungseintrag des Mailprogramms konnte nicht zurückgesetzt werden.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 could not be removed; it is still there.</source>
        <translation>%1 konnte nicht entfernt werden; es ist noch vorhanden.</translation>
    </message>
    <message>
        <location filename="../../content/convertpackage.cpp" line="+197"/>
        <source>The new cabinet holds %1 of the %2 files.</source>
        <translation>Das neue Cabinet enthält %1 der %2 Dateien.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>No private folder to read the new package back into: %1</source>
        <translation>Kein eigener Ordner, um das neue Paket zur Prüfung zurückzulesen: %1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The new package gives back %1 of the %2 files.</source>
        <translation>Das neue Paket gibt %1 der %2 Dateien zurück.</translation>
    </message>
    <message>
        <location filename="../../content/view/previewsandbox.cpp" line="+154"/>
        <source>This page was stopped: it did not respond for several seconds.</source>
        <translation>Diese Seite wurde angehalten: Sie hat mehrere Sekunden lang nicht geantwortet.</translation>
    </message>
    <message>
        <location filename="../../content/workfolder.cpp" line="+45"/>
        <location line="+4"/>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>Cannot replace %1: the file is read-only or in use.</source>
        <translation>%1 kann nicht ersetzt werden: Die Datei ist schreibgeschützt oder in Gebrauch.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <location filename="../../content/standardpage.cpp" line="+261"/>
        <location line="+158"/>
        <source>a script in a link</source>
        <translation>ein Skript in einem Verweis</translation>
    </message>
    <message>
        <location line="-157"/>
        <source>%1 from elsewhere (%2)</source>
        <translation>%1 von anderswo (%2)</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 the package does not hold (%2)</source>
        <translation>%1, nicht im Paket enthalten (%2)</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>a style too long to read</source>
        <translation>eine Formatangabe, zu lang zum Lesen</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>a script in a style</source>
        <translation>ein Skript in einer Formatangabe</translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+191"/>
        <source>a style sheet from elsewhere</source>
        <translation>ein Stylesheet von anderswo</translation>
    </message>
    <message>
        <location line="-181"/>
        <location line="+108"/>
        <source>a picture</source>
        <translation>ein Bild</translation>
    </message>
    <message>
        <location line="-85"/>
        <location line="+105"/>
        <location line="+39"/>
        <source>a background</source>
        <translation>ein Hintergrund</translation>
    </message>
    <message>
        <location line="-66"/>
        <location line="+72"/>
        <source>an event handler (%1)</source>
        <translation>ein Ereignisbehandler (%1)</translation>
    </message>
    <message>
        <location line="-64"/>
        <source>a sound</source>
        <translation>ein Klang</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>a linked file</source>
        <translation>eine verlinkte Datei</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>an automatic reload</source>
        <translation>ein automatisches Neuladen</translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+8"/>
        <location line="+119"/>
        <source>active content (%1)</source>
        <translation>aktiver Inhalt (%1)</translation>
    </message>
    <message>
        <location line="-120"/>
        <source>the background sound&apos;s player</source>
        <translation>die Wiedergabe des Hintergrundklangs</translation>
    </message>
    <message>
        <location line="+113"/>
        <source>a script</source>
        <translation>ein Skript</translation>
    </message>
    <message>
        <location filename="../../content/exportpackage.cpp" line="+30"/>
        <source>The export cannot be written to %1: the folder does not exist or cannot be written.</source>
        <translation>Der Export kann nicht nach %1 geschrieben werden: Der Ordner existiert nicht oder ist nicht beschreibbar.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The package has nothing to show: no page, picture or sound.</source>
        <translation>Das Paket hat nichts zu zeigen: keine Seite, kein Bild, keinen Klang.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The sound is attached: %1</source>
        <translation>Der Klang ist angehängt: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>a WAV of the MIDI sound (%1)</source>
        <translation>ein WAV des MIDI-Klangs (%1)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The MIDI sound lies beside the page; browsers and mail clients do not play MIDI.</source>
        <translation>Der MIDI-Klang liegt neben der Seite; Browser und Mailprogramme spielen kein MIDI.</translation>
    </message>
    <message>
        <location line="+275"/>
        <location line="+131"/>
        <source>a file of that name came in the meantime</source>
        <translation>inzwischen kam eine Datei dieses Namens hinzu</translation>
    </message>
    <message>
        <location line="-50"/>
        <source>the background sound %1 (the message and the folder carry it)</source>
        <translation>der Hintergrundklang %1 (die Nachricht und der Ordner enthalten ihn)</translation>
    </message>
    <message>
        <location filename="../../content/library/packagefacts.cpp" line="+53"/>
        <source>It is not a file that can be read.</source>
        <translation>Es ist keine Datei, die sich lesen lässt.</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>It could not be read whole.</source>
        <translation>Es konnte nicht ganz gelesen werden.</translation>
    </message>
    <message>
        <location filename="../../content/library/thumbnailcache.cpp" line="+144"/>
        <source>The thumbnail folder %1 cannot be made.</source>
        <translation>Der Ordner für Vorschaubilder %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>The thumbnailer made no picture of %1.</source>
        <translation>Der Vorschaubild-Erzeuger hat kein Bild von %1 gemacht.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The thumbnail of %1 could not be kept in %2.</source>
        <translation>Das Vorschaubild von %1 konnte nicht in %2 abgelegt werden.</translation>
    </message>
    <message>
        <location filename="../../content/privatefolder.cpp" line="+63"/>
        <source>%1 cannot be locked</source>
        <translation>%1 kann nicht gesperrt werden</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../../app/main.cpp" line="+29"/>
        <source>Quillbox does not run as root: the web renderer that shows each package cannot use its sandbox there, so a hostile package could take over the whole system.

Start Quillbox as your own user.  If you must run it as root, start it with --no-sandbox.</source>
        <translation>Quillbox läuft nicht als root: Der Web-Renderer, der jedes Paket anzeigt, kann dort seine Sandbox nicht verwenden, sodass ein bösartiges Paket das ganze System übernehmen könnte.

Starten Sie Quillbox als Ihr eigener Benutzer. Wenn Sie es unbedingt als root ausführen müssen, starten Sie es mit --no-sandbox.</translation>
    </message>
</context>
<context>
    <name>platform</name>
    <message>
        <location filename="../../platform/files/profilefile.cpp" line="+204"/>
        <source>Unable to write to %1</source>
        <translation>In %1 kann nicht geschrieben werden</translation>
    </message>
    <message>
        <location filename="../../platform/registry/registry.cpp" line="+102"/>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Ungültiger Datentyp für „%1“</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Die Daten für „%1“ konnten nicht gesetzt werden</translation>
    </message>
    <message>
        <location filename="../../platform/sound/midirender.cpp" line="+48"/>
        <location line="+27"/>
        <location line="+33"/>
        <source>the sound is no MIDI sequence that can be played</source>
        <translation>der Klang ist keine abspielbare MIDI-Sequenz</translation>
    </message>
    <message>
        <location line="-57"/>
        <source>there is no General MIDI soundfont to render the sound with</source>
        <translation>es gibt keine General-MIDI-Soundfont, mit der der Klang erzeugt werden könnte</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>the synthesiser could not be started</source>
        <translation>der Synthesizer konnte nicht gestartet werden</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+8"/>
        <source>the rendering could not be written</source>
        <translation>die erzeugte Datei konnte nicht geschrieben werden</translation>
    </message>
</context>
</TS>
