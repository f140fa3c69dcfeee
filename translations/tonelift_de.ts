<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutBox</name>
    <message>
        <source>&lt;h3&gt;Tonelift %1&lt;/h3&gt;&lt;p&gt;Gives a single photo an HDR look.&lt;/p&gt;&lt;p&gt;Licence: %2&lt;/p&gt;&lt;p&gt;Built with Qt %3 (running on %4), OpenCV %5, exiv2 %6 and giflib %7.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Tonelift %1&lt;/h3&gt;&lt;p&gt;Gibt einem einzelnen Foto einen HDR-Look.&lt;/p&gt;&lt;p&gt;Lizenz: %2&lt;/p&gt;&lt;p&gt;Erstellt mit Qt %3 (läuft unter %4), OpenCV %5, exiv2 %6 und giflib %7.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>AdjustmentPanel</name>
    <message>
        <source>Reset %1</source>
        <translation>%1 zurücksetzen</translation>
    </message>
    <message>
        <source> and </source>
        <translation> und </translation>
    </message>
</context>
<context>
    <name>AppDelegate</name>
    <message>
        <source>About Tonelift</source>
        <translation>Über Tonelift</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen …</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Save &amp;As...</source>
        <translation>Speichern &amp;unter …</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Mask</source>
        <translation>&amp;Maske</translation>
    </message>
    <message>
        <source>&amp;Clear Mask</source>
        <translation>Maske &amp;löschen</translation>
    </message>
    <message>
        <source>&amp;Invert Mask</source>
        <translation>Maske &amp;umkehren</translation>
    </message>
    <message>
        <source>&amp;Hide Mask Overlay</source>
        <translation>Maskenüberlagerung &amp;ausblenden</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Full Screen</source>
        <translation>&amp;Vollbild</translation>
    </message>
    <message>
        <source>&amp;Looks</source>
        <translation>&amp;Looks</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Tonelift &amp;Help</source>
        <translation>Tonelift-&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Rate Us</source>
        <translation>&amp;Bewerten</translation>
    </message>
    <message>
        <source>More Photo Tools…</source>
        <translation>Weitere Fotowerkzeuge …</translation>
    </message>
    <message>
        <source>&amp;About Tonelift</source>
        <translation>Ü&amp;ber Tonelift</translation>
    </message>
    <message>
        <source>Open &amp;Recent</source>
        <translation>&amp;Zuletzt geöffnet</translation>
    </message>
    <message>
        <source>%1 is gone and was removed</source>
        <translation>%1 gibt es nicht mehr und wurde entfernt</translation>
    </message>
    <message>
        <source>%1 photos that are gone were removed</source>
        <translation>%1 Fotos, die es nicht mehr gibt, wurden entfernt</translation>
    </message>
    <message>
        <source>No Recent Photos</source>
        <translation>Keine zuletzt geöffneten Fotos</translation>
    </message>
    <message>
        <source>&amp;Clear Menu</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>Can&apos;t open image file</source>
        <translation>Bilddatei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>%1 is no longer there; it was removed from Open Recent.</source>
        <translation>%1 ist nicht mehr vorhanden und wurde aus „Zuletzt geöffnet“ entfernt.</translation>
    </message>
    <message>
        <source>&amp;Export All With These Settings…</source>
        <translation>Alle mit diesen Einstellungen &amp;exportieren …</translation>
    </message>
</context>
<context>
    <name>AtomicFileWrite</name>
    <message>
        <source>&apos;%1&apos; is a folder</source>
        <translation>„%1“ ist ein Ordner</translation>
    </message>
    <message>
        <source>folder &apos;%1&apos; does not exist</source>
        <translation>der Ordner „%1“ existiert nicht</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is read-only</source>
        <translation>„%1“ ist schreibgeschützt</translation>
    </message>
    <message>
        <source>cannot write into folder &apos;%1&apos;: %2</source>
        <translation>in den Ordner „%1“ kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>cannot make a temporary file in &apos;%1&apos;</source>
        <translation>in „%1“ kann keine temporäre Datei angelegt werden</translation>
    </message>
    <message>
        <source>nothing was written</source>
        <translation>es wurde nichts geschrieben</translation>
    </message>
    <message>
        <source>cannot write &apos;%1&apos;: %2</source>
        <translation>„%1“ kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>BatchExport</name>
    <message>
        <source>cannot write %1: it is one of the inputs</source>
        <translation>%1 kann nicht geschrieben werden: Es ist eine der Eingaben</translation>
    </message>
    <message>
        <source>cannot write %1: an earlier input of this batch was written there</source>
        <translation>%1 kann nicht geschrieben werden: Eine frühere Eingabe dieses Stapels wurde dorthin geschrieben</translation>
    </message>
    <message>
        <source>%1 of 1 photo saved</source>
        <translation>%1 von 1 Foto gespeichert</translation>
    </message>
    <message>
        <source>%1 of %2 photos saved</source>
        <translation>%1 von %2 Fotos gespeichert</translation>
    </message>
    <message>
        <source>; %1 failed</source>
        <translation>; %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>; %1 not started (cancelled)</source>
        <translation>; %1 nicht begonnen (abgebrochen)</translation>
    </message>
    <message>
        <source>unknown picture type &apos;%1&apos;</source>
        <translation>unbekannter Bildtyp „%1“</translation>
    </message>
    <message>
        <source>cannot write into %1: no such folder</source>
        <translation>in %1 kann nicht geschrieben werden: Diesen Ordner gibt es nicht</translation>
    </message>
</context>
<context>
    <name>BatchExportController</name>
    <message>
        <source>Export All With These Settings</source>
        <translation>Alle mit diesen Einstellungen exportieren</translation>
    </message>
    <message>
        <source>%1 photos were chosen. Edit the first and apply its settings to all?</source>
        <translation>%1 Fotos wurden gewählt. Das erste bearbeiten und seine Einstellungen auf alle anwenden?</translation>
    </message>
    <message>
        <source>Can&apos;t export the photos</source>
        <translation>Die Fotos können nicht exportiert werden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Wird abgebrochen …</translation>
    </message>
    <message>
        <source>Stopping after the photos under way...</source>
        <translation>Hält nach den Fotos an, die gerade bearbeitet werden …</translation>
    </message>
    <message>
        <source>Exporting %1 photos to %2...</source>
        <translation>%1 Fotos werden nach %2 exportiert …</translation>
    </message>
    <message>
        <source>Exporting photo %1 of %2: %3</source>
        <translation>Foto %1 von %2 wird exportiert: %3</translation>
    </message>
    <message>
        <source> The photos are in %1.</source>
        <translation> Die Fotos liegen in %1.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>ControlFactory</name>
    <message>
        <source>Reset this section</source>
        <translation>Diesen Abschnitt zurücksetzen</translation>
    </message>
</context>
<context>
    <name>ExportController</name>
    <message>
        <source>
 The file could not be written: %1</source>
        <translation>
 Die Datei konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>Preparing to share…</source>
        <translation>Teilen wird vorbereitet …</translation>
    </message>
    <message>
        <source>Saving %1…</source>
        <translation>%1 wird gespeichert …</translation>
    </message>
    <message>
        <source>
 The picture could not be written to the temporary folder</source>
        <translation>
 Das Bild konnte nicht in den temporären Ordner geschrieben werden</translation>
    </message>
    <message>
        <source>
 No mail program could be started</source>
        <translation>
 Es konnte kein E-Mail-Programm gestartet werden</translation>
    </message>
    <message>
        <source>
 No picture viewer is set up on this desktop</source>
        <translation>
 Auf diesem Desktop ist kein Bildbetrachter eingerichtet</translation>
    </message>
    <message>
        <source>
 No file manager is set up on this desktop</source>
        <translation>
 Auf diesem Desktop ist keine Dateiverwaltung eingerichtet</translation>
    </message>
    <message>
        <source>Save Image</source>
        <translation>Bild speichern</translation>
    </message>
    <message>
        <source>Can&apos;t save image file</source>
        <translation>Bilddatei kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Can&apos;t share image file</source>
        <translation>Bilddatei kann nicht geteilt werden</translation>
    </message>
    <message>
        <source>
 This photo is not available at source location</source>
        <translation>
 Dieses Foto ist an seinem Speicherort nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>
 Access denied to source file</source>
        <translation>
 Zugriff auf die Quelldatei verweigert</translation>
    </message>
    <message>
        <source>
 Access denied to destination folder</source>
        <translation>
 Zugriff auf den Zielordner verweigert</translation>
    </message>
    <message>
        <source>
 The disk is full: free some space or save to another disk</source>
        <translation>
 Der Datenträger ist voll: Geben Sie Speicherplatz frei oder speichern Sie auf einem anderen Datenträger</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Copy Image</source>
        <translation>Bild kopieren</translation>
    </message>
    <message>
        <source>Open in Default Viewer</source>
        <translation>Im Standardbetrachter öffnen</translation>
    </message>
    <message>
        <source>Show in Folder</source>
        <translation>Im Ordner anzeigen</translation>
    </message>
    <message>
        <source>the opened photo is not at hand</source>
        <translation>das geöffnete Foto ist nicht verfügbar</translation>
    </message>
</context>
<context>
    <name>ExportFlow</name>
    <message>
        <source>it is a folder</source>
        <translation>es ist ein Ordner</translation>
    </message>
    <message>
        <source>the mask gave no picture for %1</source>
        <translation>die Maske ergab kein Bild für %1</translation>
    </message>
    <message>
        <source>cannot write %1: it is the picture being read</source>
        <translation>%1 kann nicht geschrieben werden: Es ist das Bild, das gelesen wird</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>cannot read picture %1: %2</source>
        <translation>Bild %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>cannot make a private temporary folder in the system&apos;s temporary folder</source>
        <translation>im temporären Ordner des Systems kann kein eigener temporärer Ordner angelegt werden</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>nicht genug Arbeitsspeicher</translation>
    </message>
    <message>
        <source>the enhancement gave no picture for %1: %2</source>
        <translation>die Verbesserung ergab kein Bild für %1: %2</translation>
    </message>
    <message>
        <source>cannot write %1: unknown picture type (use %2)</source>
        <translation>%1 kann nicht geschrieben werden: unbekannter Bildtyp (verwenden Sie %2)</translation>
    </message>
</context>
<context>
    <name>HistogramView</name>
    <message>
        <source>Shadows clipped %1 · Highlights clipped %2</source>
        <translation>Beschnittene Tiefen %1 · Beschnittene Lichter %2</translation>
    </message>
    <message>
        <source>Shadows %1</source>
        <translation>Tiefen %1</translation>
    </message>
    <message>
        <source>Highlights %1</source>
        <translation>Lichter %1</translation>
    </message>
</context>
<context>
    <name>LookClosely</name>
    <message>
        <source>Zoom to &amp;Fit</source>
        <translation>&amp;Einpassen</translation>
    </message>
    <message>
        <source>Zoom &amp;100 %</source>
        <translation>Zoom &amp;100 %</translation>
    </message>
    <message>
        <source>Zoom &amp;200 %</source>
        <translation>Zoom &amp;200 %</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>&amp;Vergrößern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>&amp;Histogram</source>
        <translation>&amp;Histogramm</translation>
    </message>
    <message>
        <source>Show &amp;Clipping</source>
        <translation>&amp;Beschnitt zeigen</translation>
    </message>
    <message>
        <source>&amp;Split Before/After</source>
        <translation>&amp;Geteilt vorher/nachher</translation>
    </message>
    <message>
        <source> |  Fit (%1 %)</source>
        <translation> |  Eingepasst (%1 %)</translation>
    </message>
    <message>
        <source> |  %1 %</source>
        <translation> |  %1 %</translation>
    </message>
</context>
<context>
    <name>LooksPanel</name>
    <message>
        <source>Looks (*.json)</source>
        <translation>Looks (*.json)</translation>
    </message>
    <message>
        <source>Looks</source>
        <translation>Looks</translation>
    </message>
    <message>
        <source>Save Current as Look…</source>
        <translation>Aktuelle Einstellungen als Look speichern …</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>Umbenennen …</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importieren …</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Exportieren …</translation>
    </message>
    <message>
        <source>%1 (unreadable)</source>
        <translation>%1 (nicht lesbar)</translation>
    </message>
    <message>
        <source>Click a look to start from it.</source>
        <translation>Klicken Sie auf einen Look, um davon auszugehen.</translation>
    </message>
    <message>
        <source>Look: %1</source>
        <translation>Look: %1</translation>
    </message>
    <message>
        <source>Look: %1 (modified)</source>
        <translation>Look: %1 (geändert)</translation>
    </message>
    <message>
        <source> (modified)</source>
        <translation> (geändert)</translation>
    </message>
    <message>
        <source>Save Current as Look</source>
        <translation>Aktuelle Einstellungen als Look speichern</translation>
    </message>
    <message>
        <source>Name of the look:</source>
        <translation>Name des Looks:</translation>
    </message>
    <message>
        <source>Replace the look “%1”?</source>
        <translation>Den Look „%1“ ersetzen?</translation>
    </message>
    <message>
        <source>Can&apos;t save the look</source>
        <translation>Der Look kann nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Rename Look</source>
        <translation>Look umbenennen</translation>
    </message>
    <message>
        <source>New name:</source>
        <translation>Neuer Name:</translation>
    </message>
    <message>
        <source>Can&apos;t rename the look</source>
        <translation>Der Look kann nicht umbenannt werden</translation>
    </message>
    <message>
        <source>Delete the look “%1”?</source>
        <translation>Den Look „%1“ löschen?</translation>
    </message>
    <message>
        <source>Can&apos;t delete the look</source>
        <translation>Der Look kann nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Import Look</source>
        <translation>Look importieren</translation>
    </message>
    <message>
        <source>Can&apos;t import the look</source>
        <translation>Der Look kann nicht importiert werden</translation>
    </message>
    <message>
        <source>Export Look</source>
        <translation>Look exportieren</translation>
    </message>
    <message>
        <source>Can&apos;t export the look</source>
        <translation>Der Look kann nicht exportiert werden</translation>
    </message>
</context>
<context>
    <name>LooksStore</name>
    <message>
        <source>%1 holds no Tonelift settings</source>
        <translation>%1 enthält keine Tonelift-Einstellungen</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>no look named &apos;%1&apos;</source>
        <translation>kein Look namens „%1“</translation>
    </message>
    <message>
        <source>a look needs a name</source>
        <translation>ein Look braucht einen Namen</translation>
    </message>
    <message>
        <source>a look&apos;s name is at most %1 characters</source>
        <translation>der Name eines Looks hat höchstens %1 Zeichen</translation>
    </message>
    <message>
        <source>a look&apos;s name cannot hold control characters</source>
        <translation>der Name eines Looks darf keine Steuerzeichen enthalten</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is the name of a built-in look</source>
        <translation>„%1“ ist der Name eines mitgelieferten Looks</translation>
    </message>
    <message>
        <source>cannot make the looks folder %1</source>
        <translation>der Ordner für Looks %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>no own look named &apos;%1&apos;</source>
        <translation>kein eigener Look namens „%1“</translation>
    </message>
    <message>
        <source>there is already a look named &apos;%1&apos;</source>
        <translation>es gibt bereits einen Look namens „%1“</translation>
    </message>
    <message>
        <source>cannot delete %1: %2</source>
        <translation>%1 kann nicht gelöscht werden: %2</translation>
    </message>
</context>
<context>
    <name>MainScreenView</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Drop a photo here</source>
        <translation>Foto hierher ziehen</translation>
    </message>
    <message>
        <source>or click &lt;b style=&apos;color:rgb(222,150,20);&apos;&gt;Open&lt;/b&gt; (Ctrl+O) to choose one</source>
        <translation>oder klicken Sie auf &lt;b style=&apos;color:rgb(222,150,20);&apos;&gt;Öffnen&lt;/b&gt; (Strg+O), um eines auszuwählen</translation>
    </message>
    <message>
        <source>Apply to the whole picture</source>
        <translation>Auf das ganze Bild anwenden</translation>
    </message>
    <message>
        <source>Apply through a painted mask</source>
        <translation>Durch eine gemalte Maske anwenden</translation>
    </message>
    <message>
        <source>Paint</source>
        <translation>Malen</translation>
    </message>
    <message>
        <source>Erase</source>
        <translation>Radieren</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Brush size</source>
        <translation>Pinselgröße</translation>
    </message>
    <message>
        <source>Hardness</source>
        <translation>Härte</translation>
    </message>
    <message>
        <source>Brush hardness</source>
        <translation>Pinselhärte</translation>
    </message>
    <message>
        <source>Show original (hold)</source>
        <translation>Original zeigen (halten)</translation>
    </message>
    <message>
        <source>Open Image</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Minimise</source>
        <translation>Minimieren</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Vollbild</translation>
    </message>
    <message>
        <source>No photo open</source>
        <translation>Kein Foto geöffnet</translation>
    </message>
    <message>
        <source>Adjustments appear here
once a photo is open</source>
        <translation>Die Einstellungen erscheinen hier,
sobald ein Foto geöffnet ist</translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation>Wird bearbeitet …</translation>
    </message>
</context>
<context>
    <name>MainScreenViewController</name>
    <message>
        <source>Processing...</source>
        <translation>Wird bearbeitet …</translation>
    </message>
    <message>
        <source>Open Image</source>
        <translation>Bild öffnen</translation>
    </message>
    <message>
        <source>Can&apos;t open image file</source>
        <translation>Bilddatei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source> The file &quot;%1&quot; cannot be opened: %2.</source>
        <translation> Die Datei „%1“ kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>unknown reason</source>
        <translation>unbekannter Grund</translation>
    </message>
    <message>
        <source>Can&apos;t enhance image</source>
        <translation>Bild kann nicht verbessert werden</translation>
    </message>
    <message>
        <source>The picture could not be enhanced: %1.</source>
        <translation>Das Bild konnte nicht verbessert werden: %1.</translation>
    </message>
    <message>
        <source>The photo is damaged</source>
        <translation>Das Foto ist beschädigt</translation>
    </message>
</context>
<context>
    <name>OpenRules</name>
    <message>
        <source>Can&apos;t Process</source>
        <translation>Verarbeitung nicht möglich</translation>
    </message>
    <message>
        <source> There is no file &quot;%1&quot;.</source>
        <translation> Es gibt keine Datei „%1“.</translation>
    </message>
    <message>
        <source> &quot;%1&quot; is a folder, not a photo.</source>
        <translation> „%1“ ist ein Ordner, kein Foto.</translation>
    </message>
    <message>
        <source> The file &quot;%1&quot; cannot be read: %2.</source>
        <translation> Die Datei „%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>Can&apos;t open image file</source>
        <translation>Bilddatei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source> Selected file is either damaged or not supported by application.</source>
        <translation> Die gewählte Datei ist beschädigt oder wird vom Programm nicht unterstützt.</translation>
    </message>
    <message>
        <source> File format not supported</source>
        <translation> Dateiformat nicht unterstützt</translation>
    </message>
    <message>
        <source>Do you want to save the changes made to the image &quot;%1&quot;? Your changes will be lost if you don&apos;t save them.</source>
        <translation>Möchten Sie die Änderungen am Bild „%1“ speichern? Ihre Änderungen gehen verloren, wenn Sie sie nicht speichern.</translation>
    </message>
</context>
<context>
    <name>PanelRows</name>
    <message>
        <source>HDR</source>
        <translation>HDR</translation>
    </message>
    <message>
        <source>Tone</source>
        <translation>Tonwert</translation>
    </message>
    <message>
        <source>Light &amp; Detail</source>
        <translation>Licht &amp; Details</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Color Mixer</source>
        <translation>Farbmischer</translation>
    </message>
    <message>
        <source>Vignette</source>
        <translation>Vignette</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation>Rauschminderung</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Gelb</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>Violet</source>
        <translation>Violett</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>Stärke</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>Lichter</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>Tiefen</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>Belichtung</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>Glow</source>
        <translation>Leuchten</translation>
    </message>
    <message>
        <source>Softness</source>
        <translation>Weichheit</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>Tönung</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>Dynamik</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>Farbton</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Color Correction</source>
        <translation>Farbkorrektur</translation>
    </message>
    <message>
        <source>Contrast Enhancement</source>
        <translation>Kontrastverbesserung</translation>
    </message>
    <message>
        <source>Adjust Hue</source>
        <translation>Farbton anpassen</translation>
    </message>
    <message>
        <source>Adjust Saturation</source>
        <translation>Sättigung anpassen</translation>
    </message>
    <message>
        <source>Adjust Luminance</source>
        <translation>Luminanz anpassen</translation>
    </message>
</context>
<context>
    <name>PhotoSources</name>
    <message>
        <source>Images (%1)</source>
        <translation>Bilder (%1)</translation>
    </message>
</context>
<context>
    <name>PictureReasons</name>
    <message>
        <source>not a readable HEIF file</source>
        <translation>keine lesbare HEIF-Datei</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>nicht genug Arbeitsspeicher</translation>
    </message>
    <message>
        <source>the picture has no pixels</source>
        <translation>das Bild hat keine Pixel</translation>
    </message>
    <message>
        <source>the picture has %1 x %2 pixels, more than the %3 this program opens</source>
        <translation>das Bild hat %1 × %2 Pixel, mehr als die %3, die dieses Programm öffnet</translation>
    </message>
    <message>
        <source>not a picture</source>
        <translation>kein Bild</translation>
    </message>
    <message>
        <source>the file is damaged: its picture data ends in the first %1% of the picture</source>
        <translation>die Datei ist beschädigt: Ihre Bilddaten enden in den ersten %1 % des Bildes</translation>
    </message>
    <message>
        <source>not enough memory for the picture</source>
        <translation>nicht genug Arbeitsspeicher für das Bild</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>keine solche Datei</translation>
    </message>
    <message>
        <source>not a file</source>
        <translation>keine Datei</translation>
    </message>
    <message>
        <source>not enough memory for the file</source>
        <translation>nicht genug Arbeitsspeicher für die Datei</translation>
    </message>
    <message>
        <source>not a camera RAW file this program reads (%1)</source>
        <translation>keine Kamera-RAW-Datei, die dieses Programm liest (%1)</translation>
    </message>
    <message>
        <source>the picture is %1 x %2 pixels, more than this program opens</source>
        <translation>das Bild hat %1 × %2 Pixel, mehr als dieses Programm öffnet</translation>
    </message>
    <message>
        <source>the RAW data is cut short or damaged</source>
        <translation>die RAW-Daten sind unvollständig oder beschädigt</translation>
    </message>
    <message>
        <source>the RAW data cannot be developed (%1)</source>
        <translation>die RAW-Daten können nicht entwickelt werden (%1)</translation>
    </message>
    <message>
        <source>the picture has 8 bits per channel</source>
        <translation>das Bild hat 8 Bit pro Kanal</translation>
    </message>
    <message>
        <source>the HEIF encoder refused the picture</source>
        <translation>der HEIF-Encoder hat das Bild abgelehnt</translation>
    </message>
    <message>
        <source>there is no picture to write</source>
        <translation>es gibt kein Bild zum Schreiben</translation>
    </message>
    <message>
        <source>the colour profile could not be copied</source>
        <translation>das Farbprofil konnte nicht übernommen werden</translation>
    </message>
    <message>
        <source>the Exif metadata could not be copied</source>
        <translation>die Exif-Metadaten konnten nicht übernommen werden</translation>
    </message>
    <message>
        <source>the XMP metadata could not be copied</source>
        <translation>die XMP-Metadaten konnten nicht übernommen werden</translation>
    </message>
    <message>
        <source>the WebP encoder gave no file</source>
        <translation>der WebP-Encoder hat keine Datei geliefert</translation>
    </message>
    <message>
        <source>written at 8 bits: the 16-bit picture could not be made%1</source>
        <translation>mit 8 Bit geschrieben: Das 16-Bit-Bild konnte nicht erstellt werden%1</translation>
    </message>
    <message>
        <source>not enough memory to scale the picture</source>
        <translation>nicht genug Arbeitsspeicher, um das Bild zu skalieren</translation>
    </message>
</context>
<context>
    <name>PictureWriter</name>
    <message>
        <source>GIF holds at most 65535 x 65535 pixels</source>
        <translation>GIF fasst höchstens 65535 × 65535 Pixel</translation>
    </message>
    <message>
        <source>could not reduce the picture to 256 colours</source>
        <translation>das Bild konnte nicht auf 256 Farben reduziert werden</translation>
    </message>
    <message>
        <source>the PNG encoder refused the picture</source>
        <translation>der PNG-Encoder hat das Bild abgelehnt</translation>
    </message>
    <message>
        <source>the JPEG 2000 encoder refused the picture</source>
        <translation>der JPEG-2000-Encoder hat das Bild abgelehnt</translation>
    </message>
    <message>
        <source>there is no picture to save</source>
        <translation>es gibt kein Bild zum Speichern</translation>
    </message>
    <message>
        <source>the colour profile could not be copied into the PNG</source>
        <translation>das Farbprofil konnte nicht in die PNG-Datei übernommen werden</translation>
    </message>
    <message>
        <source>the metadata could not be copied: %1</source>
        <translation>die Metadaten konnten nicht übernommen werden: %1</translation>
    </message>
    <message>
        <source>not enough memory to write the picture</source>
        <translation>nicht genug Arbeitsspeicher, um das Bild zu schreiben</translation>
    </message>
    <message>
        <source>there is no picture to write</source>
        <translation>es gibt kein Bild zum Schreiben</translation>
    </message>
    <message>
        <source>not enough memory for the picture</source>
        <translation>nicht genug Arbeitsspeicher für das Bild</translation>
    </message>
</context>
<context>
    <name>PreviewPresenter</name>
    <message>
        <source>%1, original</source>
        <translation>%1, Original</translation>
    </message>
    <message>
        <source>%1, result</source>
        <translation>%1, Ergebnis</translation>
    </message>
</context>
<context>
    <name>ProgressIndicators</name>
    <message>
        <source>Opening %1…</source>
        <translation>%1 wird geöffnet …</translation>
    </message>
</context>
<context>
    <name>PromotionWindow</name>
    <message>
        <source>A photo workflow and raw developer: a library of your shots on a light table, and a darkroom that develops raw files without touching the originals. Scene-referred tone mapping, masks and styles carry a look across a whole series.</source>
        <translation>Ein Foto-Workflow und RAW-Entwickler: eine Bibliothek Ihrer Aufnahmen auf einem Leuchttisch und eine Dunkelkammer, die RAW-Dateien entwickelt, ohne die Originale anzutasten. Szenenbezogenes Tone-Mapping, Masken und Stile tragen einen Look über eine ganze Serie.</translation>
    </message>
    <message>
        <source>A raw converter with fine control over demosaicing, noise reduction, colour and tone. Profiles apply the same development to many photos at once, and a batch queue works through them in the background.</source>
        <translation>Ein RAW-Konverter mit feiner Kontrolle über Demosaicing, Rauschminderung, Farbe und Tonwerte. Profile wenden dieselbe Entwicklung auf viele Fotos zugleich an, und eine Stapelverarbeitung arbeitet sie im Hintergrund ab.</translation>
    </message>
    <message>
        <source>The GNU Image Manipulation Program: layers, masks, selections, retouching and painting tools for everything from removing a dust spot to composing a poster from several photos.</source>
        <translation>Das GNU Image Manipulation Program: Ebenen, Masken, Auswahlen, Retusche- und Malwerkzeuge für alles vom Entfernen eines Staubkorns bis zum Gestalten eines Posters aus mehreren Fotos.</translation>
    </message>
    <message>
        <source>A photo manager for large collections: albums, tags, ratings, face recognition and map search, with metadata editing and a batch queue for renaming and converting.</source>
        <translation>Eine Fotoverwaltung für große Sammlungen: Alben, Schlagwörter, Bewertungen, Gesichtserkennung und Kartensuche, mit Metadatenbearbeitung und Stapelverarbeitung zum Umbenennen und Umwandeln.</translation>
    </message>
    <message>
        <source>A simple photo organiser for the GNOME desktop: imports from cameras, sorts by event and date, and has quick fixes such as crop, straighten, red-eye and auto-enhance.</source>
        <translation>Eine einfache Fotoverwaltung für den GNOME-Desktop: importiert von Kameras, sortiert nach Ereignis und Datum und bietet schnelle Korrekturen wie Zuschneiden, Ausrichten, rote Augen und automatische Verbesserung.</translation>
    </message>
    <message>
        <source>A fast image viewer and browser that also edits: colour curves, resizing, lossless JPEG rotation and a slideshow, with folders and catalogues to keep things in order.</source>
        <translation>Ein schneller Bildbetrachter und -browser, der auch bearbeitet: Farbkurven, Größenänderung, verlustfreies Drehen von JPEG-Dateien und eine Diaschau, mit Ordnern und Katalogen für Ordnung.</translation>
    </message>
    <message>
        <source>A panorama stitcher: it finds the control points between overlapping photos, corrects the lens and blends the series into one seamless picture, also for bracketed exposures.</source>
        <translation>Ein Panorama-Werkzeug: Es findet die Kontrollpunkte zwischen überlappenden Fotos, korrigiert das Objektiv und fügt die Serie zu einem nahtlosen Bild zusammen, auch bei Belichtungsreihen.</translation>
    </message>
    <message>
        <source>A painting program for illustrators and photo painters, with brush engines, layers, filters and HDR canvases, built with and for artists.</source>
        <translation>Ein Malprogramm für Illustratoren und Fotomaler, mit Pinsel-Engines, Ebenen, Filtern und HDR-Leinwänden, entwickelt mit und für Künstler.</translation>
    </message>
    <message>
        <source>More Photo Tools</source>
        <translation>Weitere Fotowerkzeuge</translation>
    </message>
    <message>
        <source>Show in Software Centre</source>
        <translation>In der Softwareverwaltung zeigen</translation>
    </message>
    <message>
        <source>Don&apos;t show this again</source>
        <translation>Nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>QtDialogs</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation>Änderungen speichern</translation>
    </message>
    <message>
        <source>Don&apos;t Save</source>
        <translation>Nicht speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Quality:</source>
        <translation>Qualität:</translation>
    </message>
    <message>
        <source>Lossless</source>
        <translation>Verlustfrei</translation>
    </message>
    <message>
        <source>16 bits per channel</source>
        <translation>16 Bit pro Kanal</translation>
    </message>
    <message>
        <source>Full size</source>
        <translation>Volle Größe</translation>
    </message>
    <message>
        <source>Longer side</source>
        <translation>Längere Seite</translation>
    </message>
    <message>
        <source>Percentage</source>
        <translation>Prozent</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Several Photos</source>
        <translation>Mehrere Fotos</translation>
    </message>
    <message>
        <source>Edit the first photo, then choose File &gt; Export All With These Settings to render every photo with its settings into a folder.</source>
        <translation>Bearbeiten Sie das erste Foto und wählen Sie dann Datei &gt; Alle mit diesen Einstellungen exportieren, um jedes Foto mit diesen Einstellungen in einen Ordner zu rendern.</translation>
    </message>
    <message>
        <source>Open One by One</source>
        <translation>Einzeln öffnen</translation>
    </message>
    <message>
        <source>Edit the First, Apply to All</source>
        <translation>Erstes bearbeiten, auf alle anwenden</translation>
    </message>
</context>
<context>
    <name>RatingPrompt</name>
    <message>
        <source>Can&apos;t open address</source>
        <translation>Adresse kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>No program on this desktop opens %1. A software centre (GNOME Software or KDE Discover) opens store pages, a web browser opens web pages.</source>
        <translation>Kein Programm auf diesem Desktop öffnet %1. Eine Softwareverwaltung (GNOME Software oder KDE Discover) öffnet Store-Seiten, ein Webbrowser öffnet Webseiten.</translation>
    </message>
    <message>
        <source>Rate Us</source>
        <translation>Bewerten</translation>
    </message>
    <message>
        <source>If you enjoy using our app, would you like to rate us on app store?</source>
        <translation>Wenn Ihnen unser Programm gefällt, möchten Sie es im Store bewerten?</translation>
    </message>
    <message>
        <source>YES</source>
        <translation>JA</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>NEIN</translation>
    </message>
</context>
<context>
    <name>Segment</name>
    <message>
        <source>Full</source>
        <translation>Ganz</translation>
    </message>
    <message>
        <source>Mask</source>
        <translation>Maske</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>Farbton</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation>Luminanz</translation>
    </message>
</context>
<context>
    <name>ZoomedPreview</name>
    <message>
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
    <message>
        <source>Rendering full size…</source>
        <translation>Volle Größe wird berechnet …</translation>
    </message>
</context>
</TS>
