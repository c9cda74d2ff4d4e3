<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AttentionWindow</name>
    <message>
        <location filename="../../app/windows/attentionwindow.cpp" line="33"/>
        <source>Attention !</source>
        <translation>Achtung !</translation>
    </message>
    <message>
        <location filename="../../app/windows/attentionwindow.cpp" line="49"/>
        <source>Exclamation mark</source>
        <translation>Ausrufezeichen</translation>
    </message>
    <message>
        <location filename="../../app/windows/attentionwindow.cpp" line="51"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="../../app/windows/attentionwindow.cpp" line="56"/>
        <source>Close this window</source>
        <translation>Dieses Fenster schließen</translation>
    </message>
</context>
<context>
    <name>RadioGroup</name>
    <message>
        <location filename="../../content/kinds.cpp" line="17"/>
        <source>Letter</source>
        <translation>Brief</translation>
    </message>
    <message>
        <location filename="../../content/kinds.cpp" line="19"/>
        <source>Ecard</source>
        <translation>E-Karte</translation>
    </message>
    <message>
        <location filename="../../content/kinds.cpp" line="21"/>
        <source>Sound</source>
        <translation>Klang</translation>
    </message>
    <message>
        <location filename="../../content/kinds.cpp" line="23"/>
        <source>Animation</source>
        <translation>Animation</translation>
    </message>
    <message>
        <location filename="../../content/kinds.cpp" line="25"/>
        <source>Skin</source>
        <translation>Skin</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <location filename="../../app/windows/mainwindowaccess.cpp" line="127"/>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <location filename="../../app/windows/mainwindowaccess.cpp" line="130"/>
        <source>Content kind</source>
        <translation>Inhaltsart</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="165"/>
        <source>Quillbox</source>
        <translation>Quillbox</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="244"/>
        <source>Old Collection:</source>
        <translation>Alte Sammlung:</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="246"/>
        <source>Old Title:</source>
        <translation>Alter Titel:</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="248"/>
        <source>New Collection:</source>
        <translation>Neue Sammlung:</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="250"/>
        <source>New Title:</source>
        <translation>Neuer Titel:</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="266"/>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="267"/>
        <source>Select a IncrediMail content file</source>
        <translation>Eine IncrediMail-Inhaltsdatei auswählen</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="268"/>
        <source>Convert</source>
        <translation>Umwandeln</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="269"/>
        <source>Embed new collection and/or title in IncrediMail content file</source>
        <translation>Neue Sammlung und/oder neuen Titel in die IncrediMail-Inhaltsdatei schreiben</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="270"/>
        <source>Extract</source>
        <translation>Entpacken</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="271"/>
        <source>Extract images and sounds for later use</source>
        <translation>Bilder und Klänge zur späteren Verwendung entpacken</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="272"/>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="272"/>
        <source>Play sound file</source>
        <translation>Klangdatei abspielen</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="273"/>
        <source>Full preview</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="273"/>
        <source>View content fullscreen</source>
        <translation>Inhalt im Vollbild ansehen</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="275"/>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="275"/>
        <source>Stop playing sound file</source>
        <translation>Klangdatei anhalten</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="276"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="277"/>
        <source>Display help information about this program</source>
        <translation>Hilfe zu diesem Programm anzeigen</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="278"/>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="278"/>
        <source>Close this program</source>
        <translation>Dieses Programm schließen</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitMain.cpp" line="431"/>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
</context>
<context>
    <name>TfrmWarning</name>
    <message>
        <location filename="../../app/windows/UnitWarning.cpp" line="9"/>
        <source>IncrediMail is still open,</source>
        <translation>IncrediMail ist noch geöffnet,</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitWarning.cpp" line="10"/>
        <source>you have to close it before continuing!</source>
        <translation>Sie müssen es schließen, bevor Sie fortfahren!</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitWarning.cpp" line="21"/>
        <source>It seems IncrediMail is opened.</source>
        <translation>IncrediMail scheint geöffnet zu sein.</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitWarning.cpp" line="22"/>
        <source>You need to close it as Quillbox will not</source>
        <translation>Bitte schließen Sie es, da Quillbox sonst nicht</translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitWarning.cpp" line="23"/>
        <source>function properly otherwise. </source>
        <translation>richtig funktioniert. </translation>
    </message>
    <message>
        <location filename="../../app/windows/UnitWarning.cpp" line="24"/>
        <source>Now close IncrediMail before clicking the OK button.</source>
        <translation>Schließen Sie IncrediMail jetzt und klicken Sie dann auf OK.</translation>
    </message>
</context>
<context>
    <name>TfrmZoom</name>
    <message>
        <location filename="../../content/zoompreview.h" line="12"/>
        <source>Content Preview</source>
        <translation>Inhaltsvorschau</translation>
    </message>
    <message>
        <location filename="../../content/zoompreview.h" line="13"/>
        <source>Close Preview</source>
        <translation>Vorschau schließen</translation>
    </message>
</context>
<context>
    <name>content</name>
    <message>
        <location filename="../../content/convertpackage.h" line="29"/>
        <source>No file is selected, so there is nothing to convert.</source>
        <translation>Es ist keine Datei ausgewählt, daher gibt es nichts umzuwandeln.</translation>
    </message>
    <message>
        <location filename="../../content/convertpackage.h" line="31"/>
        <source>Please select a file first, then try this button again.</source>
        <translation>Bitte wählen Sie zuerst eine Datei aus und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <location filename="../../content/convertpackage.h" line="37"/>
        <source>%1 is damaged (%2), so it is not converted. Nothing was changed.</source>
        <translation>%1 ist beschädigt (%2) und wird daher nicht umgewandelt. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location filename="../../content/convertpackage.h" line="40"/>
        <source>The new package cannot be written to %1: the folder does not exist or cannot be written. Nothing was changed.</source>
        <translation>Das neue Paket kann nicht nach %1 geschrieben werden: Der Ordner fehlt oder ist schreibgeschützt. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location filename="../../content/convertpackage.h" line="43"/>
        <source>There is no folder for the new package. Nothing was changed.</source>
        <translation>Es gibt keinen Ordner für das neue Paket. Es wurde nichts geändert.</translation>
    </message>
    <message>
        <location filename="../../content/convertpackage.h" line="46"/>
        <source>The new package could not be built. %1

%2 is unchanged.</source>
        <translation>Das neue Paket konnte nicht erstellt werden. %1

%2 ist unverändert.</translation>
    </message>
    <message>
        <location filename="../../content/convertpackage.h" line="49"/>
        <source>The new package could not be put in place as %1.

%2 is unchanged.</source>
        <translation>Das neue Paket konnte nicht als %1 abgelegt werden.

%2 ist unverändert.</translation>
    </message>
    <message>
        <location filename="../../content/convertpackage.h" line="52"/>
        <source>The new package is in place, but %1 could not be deleted (read-only or in use).</source>
        <translation>Das neue Paket ist abgelegt, aber %1 konnte nicht gelöscht werden (schreibgeschützt oder in Gebrauch).</translation>
    </message>
    <message>
        <location filename="../../content/mediaops.h" line="16"/>
        <source>Select a directory to save the sounds in</source>
        <translation>Ordner zum Speichern der Klänge auswählen</translation>
    </message>
    <message>
        <location filename="../../content/mediaops.h" line="18"/>
        <source>Select a directory to save the graphics in</source>
        <translation>Ordner zum Speichern der Bilder auswählen</translation>
    </message>
    <message>
        <location filename="../../content/mediaops.h" line="23"/>
        <source>No soundfile is selected, so there is nothing to play.</source>
        <translation>Es ist keine Klangdatei ausgewählt, daher gibt es nichts abzuspielen.</translation>
    </message>
    <message>
        <location filename="../../content/mediaops.h" line="24"/>
        <source>Please select a soundfile first, then try this button</source>
        <translation>Bitte wählen Sie zuerst eine Klangdatei aus und versuchen Sie</translation>
    </message>
    <message>
        <location filename="../../content/mediaops.h" line="25"/>
        <source>again.</source>
        <translation>es dann erneut.</translation>
    </message>
    <message>
        <location filename="../../content/selectpackage.h" line="19"/>
        <source>Cannot open! %1 not found.</source>
        <translation>Öffnen nicht möglich! %1 wurde nicht gefunden.</translation>
    </message>
    <message>
        <location filename="../../content/selectpackage.h" line="21"/>
        <source>The package &quot;%1&quot; is damaged and was read only in part.</source>
        <translation>Das Paket „%1“ ist beschädigt und wurde nur teilweise gelesen.</translation>
    </message>
    <message>
        <location filename="../../content/selectpackage.h" line="22"/>
        <source>The package &quot;%1&quot; was read only in part.</source>
        <translation>Das Paket „%1“ wurde nur teilweise gelesen.</translation>
    </message>
    <message>
        <location filename="../../content/selectpackage.h" line="23"/>
        <source>Not read:</source>
        <translation>Nicht gelesen:</translation>
    </message>
    <message>
        <location filename="../../content/selectpackage.h" line="24"/>
        <source>What could be read is shown.</source>
        <translation>Angezeigt wird, was gelesen werden konnte.</translation>
    </message>
</context>
</TS>
