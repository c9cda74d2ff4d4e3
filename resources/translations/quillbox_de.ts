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
        <location filename="../../app/windows/UnitMain.cpp" line="+169"/>
        <source>Quillbox</source>
        <translation>Quillbox</translation>
    </message>
    <message>
        <location line="+116"/>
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
        <location line="+89"/>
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
        <location line="+1"/>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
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
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../../app/main.cpp" line="+28"/>
        <source>Quillbox does not run as root: the web renderer that shows each package cannot use its sandbox there, so a hostile package could take over the whole system.

Start Quillbox as your own user.  If you must run it as root, start it with --no-sandbox.</source>
        <translation>Quillbox läuft nicht als root: Der Web-Renderer, der jedes Paket anzeigt, kann dort seine Sandbox nicht verwenden, sodass ein bösartiges Paket das ganze System übernehmen könnte.

Starten Sie Quillbox als Ihr eigener Benutzer. Wenn Sie es unbedingt als root ausführen müssen, starten Sie es mit --no-sandbox.</translation>
    </message>
</context>
</TS>
