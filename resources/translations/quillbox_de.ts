<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AttentionWindow</name>
    <message>
        <location filename="../../app/attentionwindow.cpp" line="34"/>
        <source>Attention !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/attentionwindow.cpp" line="50"/>
        <source>Exclamation mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/attentionwindow.cpp" line="52"/>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/attentionwindow.cpp" line="57"/>
        <source>Close this window</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <location filename="../../app/mainwindowaccess.cpp" line="123"/>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/mainwindowaccess.cpp" line="124"/>
        <source>Content kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="165"/>
        <source>Quillbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="244"/>
        <source>Old Collection:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="246"/>
        <source>Old Title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="248"/>
        <source>New Collection:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="250"/>
        <source>New Title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="266"/>
        <source>Select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="267"/>
        <source>Select a IncrediMail content file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="268"/>
        <source>Convert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="269"/>
        <source>Embed new collection and/or title in IncrediMail content file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="270"/>
        <source>Extract</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="271"/>
        <source>Extract images and sounds for later use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="272"/>
        <source>Play</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="272"/>
        <source>Play sound file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="273"/>
        <source>Full preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="273"/>
        <source>View content fullscreen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="275"/>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="275"/>
        <source>Stop playing sound file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="276"/>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="277"/>
        <source>Display help information about this program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="278"/>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="278"/>
        <source>Close this program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitMain.cpp" line="431"/>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmWarning</name>
    <message>
        <location filename="../../app/UnitWarning.cpp" line="9"/>
        <source>IncrediMail is still open,</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitWarning.cpp" line="10"/>
        <source>you have to close it before continuing!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitWarning.cpp" line="21"/>
        <source>It seems IncrediMail is opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitWarning.cpp" line="22"/>
        <source>You need to close it as Quillbox will not</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitWarning.cpp" line="23"/>
        <source>function properly otherwise. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/UnitWarning.cpp" line="24"/>
        <source>Now close IncrediMail before clicking the OK button.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmZoom</name>
    <message>
        <location filename="../../content/zoompreview.h" line="12"/>
        <source>Content Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../content/zoompreview.h" line="13"/>
        <source>Close Preview</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
