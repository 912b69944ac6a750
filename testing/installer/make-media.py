#!/usr/bin/python3
"""Builds the sample install media that the installer's tests read.

usage: make-media.py <output folder> [--driver-package <folder>]

The output folder becomes the root of an install medium:

    install\\                  the program folder (the engine and the uninstaller are not
                              on this medium yet)
    install\\config\\          product description, install map, scripts, driver list
    install\\config\\nls\\     language texts (English, German, French, Arabic, Japanese)
    install\\bin\\             small PE files with version blocks, and a zip archive
    drivers\\print\\<platform>\\<LANG>\\   INF files with their driver files
    drivers\\print\\driver.CAB    the driver files in a cabinet
    utf16\\                  UTF-16LE twins of INI, language and script files, by path
    plain\\                  the files that lie compressed only, as they were before

The printer models come from real PPD files of two makers, printed by the
CUPS driver programs of Debian's printer-driver-postscript-hp and
foomatic-db-compressed-ppds. One model table gives both the INF files and
the hand-written driver list, so the list the installer builds from the INF
files and the one it reads from Drivers.ini (the file a product writes by
hand) describe the same models.

MEDIA.txt at the root says what the medium holds and where; MANIFEST.txt
lists, one a line and tab-separated, what the tests compare:

    szdd <compressed file> <the file it was made from>
    cab <cabinet> <the file its member was made from>
    utf16 <twin> <the file it was made from>
    zip <archive> <member>
    pe <file> <file version a.b.c.d>

with paths relative to the root, "\\"-separated.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import zipfile

CUPS_DRIVERS = "/usr/lib/cups/driver"

# The PE writer of the platform's version tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "win32", "tests",
                                "data"))
import pe_fixture  # noqa: E402

# The platform folders of the driver tree: the folder name, the platform
# the INFs in it are for, and which INFs it holds. The model lists look for
# "WIN_2000" and "WIN_NT.40"; the remote install copies "win_2kxp" and
# "win_nt.40", so the Windows 2000/XP INFs lie under both names.
PLATFORM_FOLDERS = [
    ("WIN_2000", "2K", ("PS", "PCL")),
    ("win_2kxp", "2K", ("PS", "PCL")),
    ("WIN_NT.40", "NT", ("PS",)),
]

INF_NAMES = {"PS": "KQPS.INF", "PCL": "KQPCL.INF"}

# The languages of the medium: the language file's code, the Windows
# language code the driver list's keys carry, and the language folder of the
# driver tree (the text "LANG" of the language's file, upper-cased by the
# readers).
LANGUAGES = [
    ("en", "0009", "ENGLISH"),
    ("de", "0007", "GERMAN"),
    ("fr", "000c", "FRENCH"),
    ("ar", "0001", "ARABIC"),
    ("ja", "0011", "JAPANESE"),
]

# The language whose driver folders the hand-written driver list points to.
LIST_LANGUAGE_FOLDER = "ENGLISH"

# One row per model and stream: the PPD it comes from, the maker's section of
# the INF, and what the INF's information section asks for.
#   default: KQ_DRV_DEFAULT without a language; default_lang: languages whose
#   KQ_DRV_DEFAULT.<code> is 1; not_offered: languages whose
#   KQ_DRV_INSTALL.<code> is 0; netlevel: KQ_DRV_NETSUPPORT.
HP_PS = "postscript-hp:0/ppd/hplip/HP/"
FOO = "foomatic-db-compressed-ppds:0/ppd/foomatic-ppd/"
MODEL_TABLE = [
    dict(ppd=HP_PS + "hp-laserjet_4000_series-ps.ppd", stream="PS"),
    dict(ppd=HP_PS + "hp-laserjet_5200-ps.ppd", stream="PS", netlevel=2),
    dict(ppd=HP_PS + "hp-color_laserjet_cp3525-ps.ppd", stream="PS", not_offered=("0007",)),
    # Its model name already ends in " PS": the driver name keeps one.
    dict(ppd=HP_PS + "hp-business_inkjet_2800-ps.ppd", stream="PS"),
    dict(ppd=FOO + "HP-LaserJet_1200-ljet4.ppd", stream="PCL"),
    dict(ppd=FOO + "Kyocera-FS-1020D-Postscript.ppd", stream="PS", default=True),
    dict(ppd=FOO + "Kyocera-FS-1020D-ljet4.ppd", stream="PCL", default_lang=("0007",)),
    dict(ppd=FOO + "Kyocera-FS-1920-Postscript.ppd", stream="PS"),
    dict(ppd=FOO + "Kyocera-FS-1920-ljet4.ppd", stream="PCL", netlevel=1),
    dict(ppd=FOO + "Kyocera-FS-3820N-Postscript.ppd", stream="PS"),
]

# The driver files every model's install section copies when the driver
# package is not built: one stand-in module, written here.
STANDIN_DRIVER = "KQDRVUI.so"

SAMPLE_NOTE = "Sample texts of the Quorvane test media, written for the tests; not a product's texts."


def fail(text):
    sys.stderr.write("make-media.py: %s\n" % text)
    sys.exit(1)


def windows_path(host_path):
    """The path as the installer sees a host file: the Z: drive is the host's root."""
    return "Z:" + os.path.abspath(host_path).replace("/", "\\")


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write(text)


# ---------------------------------------------------------------- the models

def read_ppd(uri):
    program = os.path.join(CUPS_DRIVERS, uri.split(":", 1)[0])
    if not os.access(program, os.X_OK):
        fail("no CUPS driver program %s (install its Debian package)" % program)
    result = subprocess.run([program, "cat", uri], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if result.returncode != 0 or not result.stdout:
        fail("%s cannot print %s" % (program, uri))
    return result.stdout


def ppd_value(data, keyword):
    match = re.search(rb"^\*" + keyword.encode() + rb":\s*\"([^\"]*)\"", data, re.M)
    if not match:
        fail("PPD without *%s" % keyword)
    return match.group(1).decode("latin-1")


def driver_name(nick_name, stream):
    """The driver name from the PPD's nickname: without the tail that names
    the PPD's own filter or version; a PostScript driver ends in " PS"."""
    name = re.split(r" Foomatic/| Postscript| v\d| - ", nick_name)[0].strip()
    if stream == "PS" and " PS" not in name[1:]:
        name += " PS"
    return name


def model_name(driver):
    """The model a driver name stands for: cut before its first " PS"."""
    at = driver.find(" PS", 1)
    return driver if at < 0 else driver[:at]


class Model:
    def __init__(self, row, data):
        self.row = row
        self.stream = row["stream"]
        self.ppd = data
        self.manufacturer = ppd_value(data, "Manufacturer")
        self.model_name = ppd_value(data, "ModelName")
        self.nick_name = ppd_value(data, "NickName")
        self.driver = driver_name(self.nick_name, self.stream)
        self.model = model_name(self.driver)
        if self.model != model_name(self.model_name):
            fail("%s: nickname names %r, model name %r" % (row["ppd"], self.model, self.model_name))
        self.data_file = ppd_value(data, "PCFileName").upper()
        # Section names of the INF, from the driver name.
        base = re.sub(r"[^A-Za-z0-9]", "", self.driver).upper()
        self.install_section = base
        self.info_section = base + "_INFO"
        self.data_section = base + "_DATA"


def load_models():
    models = [Model(row, read_ppd(row["ppd"])) for row in MODEL_TABLE]
    # Foomatic gives many PPDs one PC file name; a later one takes a name of
    # its own so that the files of one folder stay apart.
    taken = {}
    for model in models:
        name = model.data_file
        stem, ext = os.path.splitext(name)
        count = 0
        while name in taken and taken[name] is not model.ppd:
            count += 1
            name = "%s%02d%s" % (stem[:6], count, ext)
        taken[name] = model.ppd
        model.data_file = name
    return models


def maker_section(model):
    return "%s (%s)" % (model.manufacturer, model.stream)


# ------------------------------------------------------------- the INF files

def driver_files(package):
    """The module files each model copies and the driver's own files: the
    interface module is driver and configuration file, the rest (the
    companions and every resource text) are its dependent files."""
    if package:
        names = sorted(n for n in os.listdir(package) if n.endswith((".so", ".rc.txt", ".fonts")))
        if STANDIN_DRIVER not in names:
            fail("driver package %s has no %s" % (package, STANDIN_DRIVER))
        return names
    return [STANDIN_DRIVER]


def write_inf(path, platform, stream, models, files, language):
    lines = []
    add = lines.append
    add("; Sample INF of the Quorvane test media (%s, language folder %s)." % (stream, language))
    add("[Version]")
    add('Signature="$Windows NT$"')
    add("Class=Printer")
    add("Provider=%Provider%")
    add("DriverVer=11/02/2026,1.4.0.12")
    add("KQ_DRV_OS=%s" % platform)
    add("")
    makers = []
    for model in models:
        if maker_section(model) not in makers:
            makers.append(maker_section(model))
    add("[Manufacturer]")
    for maker in makers:
        add("%s=%s" % (maker, maker))
    add("")
    for maker in makers:
        add("[%s]" % maker)
        for model in models:
            if maker_section(model) == maker:
                add('"%s"=%s,%s' % (model.driver, model.install_section, model.data_file))
        add("")
    for model in models:
        row = model.row
        add("[%s]" % model.install_section)
        add("CopyFiles=@%s,KQDRV_FILES" % model.data_file)
        add("DataSection=%s" % model.data_section)
        add("KQ_DRV_INFO=%s" % model.info_section)
        if row.get("netlevel"):
            add("KQ_DRV_NETSUPPORT=%d" % row["netlevel"])
        add("")
        # Keys without a language come first: a key without one keeps the
        # language of the key before it.
        add("[%s]" % model.info_section)
        add("KQ_DRV_TYPE=%s" % stream)
        add("KQ_DRV_DEFAULT=%d" % (1 if row.get("default") else 0))
        add("KQ_DRV_INSTALL=1")
        for code in row.get("default_lang", ()):
            add("KQ_DRV_DEFAULT.%s=1" % code)
        for code in row.get("not_offered", ()):
            add("KQ_DRV_INSTALL.%s=0" % code)
        add("")
        add("[%s]" % model.data_section)
        add("DriverFile=%s" % STANDIN_DRIVER)
        add("ConfigFile=%s" % STANDIN_DRIVER)
        add("DataFile=%s" % model.data_file)
        add("")
    add("[KQDRV_FILES]")
    for name in files:
        add(name)
    add("")
    add("[DestinationDirs]")
    add("DefaultDestDir=66000")
    add("")
    add("[SourceDisksNames.x86]")
    add('1="%Disk1%",,,')
    add("")
    add("[SourceDisksFiles.x86]")
    for name in sorted({m.data_file for m in models} | set(files)):
        add("%s=1" % name)
    add("")
    add("[OEM URLS]")
    for maker in makers:
        add("%s=https://printers.example.com/%s" % (maker, maker.split(" ")[0].lower()))
    add("")
    add("[Strings]")
    add('Provider="Hallvik"')
    add('Disk1="Quorvane sample driver disk"')
    write_text(path, "\n".join(lines) + "\n")


def write_driver_tree(root, models, package):
    """Every platform and language folder gets its INFs, the models' PPDs
    and the driver files; identical files are hard links of one copy."""
    files = driver_files(package)
    store = os.path.join(root, ".files")
    os.makedirs(store, exist_ok=True)
    for model in models:
        with open(os.path.join(store, model.data_file), "wb") as f:
            f.write(model.ppd)
    for name in files:
        if package:
            shutil.copyfile(os.path.join(package, name), os.path.join(store, name))
        else:
            write_standin_module(os.path.join(store, name))
    for folder, platform, streams in PLATFORM_FOLDERS:
        for _, _, language in LANGUAGES:
            target = os.path.join(root, "drivers", "print", folder, language)
            os.makedirs(target, exist_ok=True)
            for stream in streams:
                chosen = [m for m in models if m.stream == stream]
                write_inf(os.path.join(target, INF_NAMES[stream]), platform, stream, chosen, files, language)
                for model in chosen:
                    link(os.path.join(store, model.data_file), os.path.join(target, model.data_file))
            for name in files:
                link(os.path.join(store, name), os.path.join(target, name))
    shutil.rmtree(store)
    return files


def link(source, target):
    if os.path.exists(target):
        os.remove(target)
    os.link(source, target)


def write_standin_module(path):
    """A module file that is no module: a PE file with the driver's version,
    enough for copies that compare versions."""
    resources = {pe_fixture.RT_VERSION: pe_fixture.version_block(
        (1, 4, 0, 12), (1, 4, 0, 0), 0x0409, 0x04B0,
        [("FileDescription", "Stand-in of the driver's interface module"), ("FileVersion", "1.4.0.12")])}
    with open(path, "wb") as f:
        f.write(pe_fixture.pe_file(False, resources))


# ---------------------------------------------------------- the driver list

def inf_order(models, platform_streams):
    """The streams of each model in the order the installer reads the INF
    files: sorted by path, ignoring case, and one folder holds both."""
    order = {}
    for stream in sorted(platform_streams, key=lambda s: INF_NAMES[s].lower()):
        for model in models:
            if model.stream == stream:
                order.setdefault(model.model, []).append(model)
    return order


def write_drivers_ini(path, root, models):
    """The driver list that the list built from the INF files answers as,
    with the language folder LIST_LANGUAGE_FOLDER current."""
    all_streams = sorted({s for _, _, streams in PLATFORM_FOLDERS for s in streams})
    by_model = inf_order(models, all_streams)
    makers = []
    for model in models:
        if model.manufacturer not in makers:
            makers.append(model.manufacturer)
    lines = ["; " + SAMPLE_NOTE, "; The printer models of the sample driver INF files.", "[Manufacturer]"]
    for index, maker in enumerate(makers):
        lines.append("M%d=%s" % (index, maker))
    lines.append("")
    for maker in makers:
        lines.append("[%s]" % maker)
        index = 0
        for name, rows in by_model.items():
            if rows[0].manufacturer == maker:
                lines.append("P%d=%s" % (index, name))
                index += 1
        lines.append("")
    for name, rows in by_model.items():
        keys = []
        streams = [r.stream for r in rows]
        keys.append(("Streams", ",".join(streams)))
        if len(streams) == 1:
            keys.append(("DefaultDriver", streams[0]))
        for row in rows:
            keys.append(("%sName" % row.stream, row.driver))
            for folder, platform, folder_streams in PLATFORM_FOLDERS:
                if row.stream not in folder_streams or folder.lower() == "win_2kxp":
                    continue
                inf = INF_NAMES[row.stream]
                keys.append(("%sInf.%s" % (row.stream, platform), inf))
                keys.append(("%sInfPath.%s" % (row.stream, platform),
                             windows_path(os.path.join(root, "drivers", "print", folder, LIST_LANGUAGE_FOLDER, inf))))
                if row.row.get("default"):
                    keys.append(("DefaultDriver.%s" % platform, row.stream))
                for code in row.row.get("default_lang", ()):
                    keys.append(("DefaultDriver.%s.%s" % (code.upper(), platform), row.stream))
                for code in row.row.get("not_offered", ()):
                    keys.append(("%s.NOT.Supported.%s.%s" % (row.stream, code.upper(), platform), "1"))
            if row.row.get("netlevel"):
                keys.append(("NWLevel", str(row.row["netlevel"])))
        lines.append("[%s]" % name)
        lines += ["%s=%s" % kv for kv in keys]
        lines.append("")
    write_text(path, "\n".join(lines))


# --------------------------------------------------------- the language texts

# The texts every language file holds: (section, key) -> text per language
# code. A text holds at most one "%s", which its caller fills in.
TEXTS = {
    ("Global", "LANG"): None,  # the language folder, from LANGUAGES
    ("Global", "Title"): {
        "en": "Quorvane sample setup", "de": "Quorvane-Beispielinstallation", "fr": "Installation d'exemple Quorvane",
        "ar": "إعداد Quorvane التجريبي", "ja": "Quorvane サンプル セットアップ"},
    ("Global", ".Title"): {
        "en": "Dotted sample title", "de": "Beispieltitel mit Punkt", "fr": "Titre d'exemple avec point",
        "ar": "عنوان تجريبي بنقطة", "ja": "ドット付きサンプル タイトル"},
    ("Global", "ERROR_TITLE"): {
        "en": "Sample error", "de": "Beispielfehler", "fr": "Erreur d'exemple", "ar": "خطأ تجريبي",
        "ja": "サンプル エラー"},
    ("Global", "InstallErrorTitle"): {
        "en": "Sample install error", "de": "Beispiel-Installationsfehler", "fr": "Erreur d'installation d'exemple",
        "ar": "خطأ تثبيت تجريبي", "ja": "サンプル インストール エラー"},
    ("Global", "INSTALLING"): {
        "en": "Installing %s (sample)", "de": "%s wird installiert (Beispiel)", "fr": "Installation de %s (exemple)",
        "ar": "جارٍ تثبيت %s (تجريبي)", "ja": "%s をインストールしています (サンプル)"},
    ("Global", "UNINSTALLING"): {
        "en": "Removing %s (sample)", "de": "%s wird entfernt (Beispiel)", "fr": "Suppression de %s (exemple)",
        "ar": "جارٍ إزالة %s (تجريبي)", "ja": "%s を削除しています (サンプル)"},
    ("Global", "MSG_INVALID_OS"): {
        "en": "This sample product does not run on this system.",
        "de": "Dieses Beispielprodukt läuft nicht auf diesem System.",
        "fr": "Ce produit d'exemple ne fonctionne pas sur ce système.",
        "ar": "هذا المنتج التجريبي لا يعمل على هذا النظام.", "ja": "このサンプル製品はこのシステムでは動作しません。"},
    ("Global", "InstallNotAdmin"): {
        "en": "Only an administrator may run this sample setup.",
        "de": "Nur ein Administrator darf diese Beispielinstallation ausführen.",
        "fr": "Seul un administrateur peut lancer cette installation d'exemple.",
        "ar": "يمكن للمسؤول فقط تشغيل هذا الإعداد التجريبي.", "ja": "このサンプル セットアップは管理者だけが実行できます。"},
    ("Global", "NoMultipleInstance"): {
        "en": "The sample uninstaller is already running.",
        "de": "Das Beispiel-Deinstallationsprogramm läuft bereits.",
        "fr": "Le programme de désinstallation d'exemple est déjà lancé.",
        "ar": "برنامج الإزالة التجريبي قيد التشغيل بالفعل.", "ja": "サンプル アンインストーラーは既に実行中です。"},
    ("Global", "CancelRusure"): {
        "en": "Stop the sample setup?", "de": "Beispielinstallation abbrechen?",
        "fr": "Arrêter l'installation d'exemple ?", "ar": "هل تريد إيقاف الإعداد التجريبي؟",
        "ja": "サンプル セットアップを中止しますか?"},
    ("Global", "CancelRusureTitle"): {
        "en": "Sample setup", "de": "Beispielinstallation", "fr": "Installation d'exemple", "ar": "إعداد تجريبي",
        "ja": "サンプル セットアップ"},
    ("Global", "BuildTemplateErrorMessage"): {
        "en": "The sample page could not be built.", "de": "Die Beispielseite konnte nicht aufgebaut werden.",
        "fr": "La page d'exemple n'a pas pu être construite.", "ar": "تعذر إنشاء الصفحة التجريبية.",
        "ja": "サンプル ページを作成できませんでした。"},
    ("Global", "ScriptNoinstalloptions"): {
        "en": "The sample script offers nothing to install.",
        "de": "Das Beispielskript bietet nichts zum Installieren an.",
        "fr": "Le script d'exemple ne propose rien à installer.", "ar": "لا يقدم البرنامج النصي التجريبي شيئًا للتثبيت.",
        "ja": "サンプル スクリプトにはインストールするものがありません。"},
    ("Global", "DummyCATString"): {
        "en": "Sample placeholder catalog", "de": "Beispiel-Platzhalterkatalog",
        "fr": "Catalogue fictif d'exemple", "ar": "كتالوج نائب تجريبي", "ja": "サンプルのダミー カタログ"},
    ("Global", "DefaultFont"): {
        "en": "DejaVu Sans", "de": "DejaVu Sans", "fr": "DejaVu Sans", "ar": "DejaVu Sans", "ja": "DejaVu Sans"},
    ("Global", "DirBrowse"): {
        "en": "Folder...", "de": "Ordner...", "fr": "Dossier...", "ar": "مجلد...", "ja": "フォルダー..."},
    ("Global", "FileBrowse"): {
        "en": "File...", "de": "Datei...", "fr": "Fichier...", "ar": "ملف...", "ja": "ファイル..."},
    ("Global", "PrinterBrowse"): {
        "en": "Printer...", "de": "Drucker...", "fr": "Imprimante...", "ar": "طابعة...", "ja": "プリンター..."},
    ("Global", "ComputerBrowse"): {
        "en": "Computer...", "de": "Computer...", "fr": "Ordinateur...", "ar": "حاسوب...", "ja": "コンピューター..."},
    ("Global", "ListBoxSearching"): {
        "en": "Searching (sample)...", "de": "Suche läuft (Beispiel)...", "fr": "Recherche (exemple)...",
        "ar": "جارٍ البحث (تجريبي)...", "ja": "検索しています (サンプル)..."},
    ("Setup", "Title"): {
        "en": "Quorvane sample printer setup", "de": "Quorvane-Beispiel-Druckerinstallation",
        "fr": "Installation d'imprimante d'exemple Quorvane", "ar": "إعداد طابعة Quorvane التجريبي",
        "ja": "Quorvane サンプル プリンター セットアップ"},
    ("Setup", "Welcome"): {
        "en": "This sample setup installs the\\nQuorvane sample printers.",
        "de": "Diese Beispielinstallation richtet die\\nQuorvane-Beispieldrucker ein.",
        "fr": "Cette installation d'exemple installe les\\nimprimantes d'exemple Quorvane.",
        "ar": "يثبت هذا الإعداد التجريبي\\nطابعات Quorvane التجريبية.",
        "ja": "このサンプル セットアップは\\nQuorvane サンプル プリンターをインストールします。"},
    ("Setup", "Target"): {
        "en": "Files go to $PROGRAMFILES_DIR$\\Quorvane.", "de": "Die Dateien kommen nach $PROGRAMFILES_DIR$\\Quorvane.",
        "fr": "Les fichiers vont dans $PROGRAMFILES_DIR$\\Quorvane.", "ar": "تُنسخ الملفات إلى $PROGRAMFILES_DIR$\\Quorvane.",
        "ja": "ファイルは $PROGRAMFILES_DIR$\\Quorvane に置かれます。"},
    ("Setup", "Product"): {
        "en": "%Product.Name% sample", "de": "%Product.Name%-Beispiel", "fr": "Exemple %Product.Name%",
        "ar": "%Product.Name% تجريبي", "ja": "%Product.Name% サンプル"},
    ("Errors", "DriverFailed"): {
        "en": "The sample driver %s could not be installed.",
        "de": "Der Beispieltreiber %s konnte nicht installiert werden.",
        "fr": "Le pilote d'exemple %s n'a pas pu être installé.", "ar": "تعذر تثبيت برنامج التشغيل التجريبي %s.",
        "ja": "サンプル ドライバー %s をインストールできませんでした。"},
    ("Errors", "PrintObjectFailed"): {
        "en": "The sample printer %s could not be created.",
        "de": "Der Beispieldrucker %s konnte nicht angelegt werden.",
        "fr": "L'imprimante d'exemple %s n'a pas pu être créée.", "ar": "تعذر إنشاء الطابعة التجريبية %s.",
        "ja": "サンプル プリンター %s を作成できませんでした。"},
    ("Errors", "PortFailed"): {
        "en": "The sample port %s could not be added.", "de": "Der Beispielanschluss %s konnte nicht angelegt werden.",
        "fr": "Le port d'exemple %s n'a pas pu être ajouté.", "ar": "تعذرت إضافة المنفذ التجريبي %s.",
        "ja": "サンプル ポート %s を追加できませんでした。"},
    ("Printer", "CopyString"): {
        "en": "Copy", "de": "Kopie", "fr": "Copie", "ar": "نسخة", "ja": "コピー"},
    ("Uninstall", "CancelRusure"): {
        "en": "Stop removing the sample product?", "de": "Entfernen des Beispielprodukts abbrechen?",
        "fr": "Arrêter la suppression du produit d'exemple ?", "ar": "هل تريد إيقاف إزالة المنتج التجريبي؟",
        "ja": "サンプル製品の削除を中止しますか?"},
    ("Uninstall", "CancelRusureTitle"): {
        "en": "Sample uninstall", "de": "Beispiel-Deinstallation", "fr": "Désinstallation d'exemple",
        "ar": "إزالة تجريبية", "ja": "サンプル アンインストール"},
    ("Script", "ScriptInvalid"): {
        "en": "The sample script %s cannot be read.", "de": "Das Beispielskript %s kann nicht gelesen werden.",
        "fr": "Le script d'exemple %s est illisible.", "ar": "تتعذر قراءة البرنامج النصي التجريبي %s.",
        "ja": "サンプル スクリプト %s を読み取れません。"},
    ("Script", "ScriptInvalidTitle"): {
        "en": "Sample script error", "de": "Beispielskriptfehler", "fr": "Erreur de script d'exemple",
        "ar": "خطأ في البرنامج النصي التجريبي", "ja": "サンプル スクリプト エラー"},
    ("Brenvolt", "ConfigError"): {
        "en": "The sample configuration program did not start.",
        "de": "Das Beispiel-Konfigurationsprogramm ist nicht gestartet.",
        "fr": "Le programme de configuration d'exemple n'a pas démarré.", "ar": "لم يبدأ برنامج التكوين التجريبي.",
        "ja": "サンプル構成プログラムが起動しませんでした。"},
    ("Components", "Printers"): {
        "en": "Sample printers", "de": "Beispieldrucker", "fr": "Imprimantes d'exemple", "ar": "طابعات تجريبية",
        "ja": "サンプル プリンター"},
    ("Components", "Drivers"): {
        "en": "Sample printer drivers", "de": "Beispiel-Druckertreiber", "fr": "Pilotes d'imprimante d'exemple",
        "ar": "برامج تشغيل طابعات تجريبية", "ja": "サンプル プリンター ドライバー"},
    ("Components", "Tools"): {
        "en": "Sample tools", "de": "Beispielwerkzeuge", "fr": "Outils d'exemple", "ar": "أدوات تجريبية",
        "ja": "サンプル ツール"},
    ("Components", "Help"): {
        "en": "Sample help files", "de": "Beispiel-Hilfedateien", "fr": "Fichiers d'aide d'exemple",
        "ar": "ملفات تعليمات تجريبية", "ja": "サンプル ヘルプ ファイル"},
}

# Shared by every language, read after the language's file; the edition's
# file, read last, repeats one of its texts.
COMMON_TEXTS = [("Product", "Name", "Quorvane"), ("Product", "Maker", "Hallvik"),
                ("Global", "Support", "https://support.example.com/quorvane")]
OEM_TEXTS = [("Product", "Name", "Quorvane Sample Edition"), ("OEM", "Display", "Sample Edition")]


def nls_file(entries):
    sections = {}
    for section, key, text in entries:
        sections.setdefault(section, []).append((key, text))
    lines = ["; " + SAMPLE_NOTE]
    for section, keys in sections.items():
        lines.append("[%s]" % section)
        lines += ["%s=%s" % kv for kv in keys]
        lines.append("")
    return "\n".join(lines)


def write_nls(folder):
    for code, _, language_folder in LANGUAGES:
        entries = []
        for (section, key), texts in TEXTS.items():
            entries.append((section, key, language_folder if texts is None else texts[code]))
        write_text(os.path.join(folder, code + ".nls"), nls_file(entries))
    write_text(os.path.join(folder, "Common.nls"), nls_file(COMMON_TEXTS))
    write_text(os.path.join(folder, "OEM.nls"), nls_file(OEM_TEXTS))


def write_langconv(path):
    # Requests for a language the medium has no file of, answered by one it
    # has or a product would have.
    write_text(path, "; %s\n[Conversion]\nnb=no\nnn=no\ngsw=de\n" % SAMPLE_NOTE)


# ------------------------------------------------ scripts and settings files

def write_config(config, models):
    """The product description, the install map, the component scripts, an
    install script, the uninstall script, the model-list file of the model
    exports and the uninstaller's UI script and window templates."""
    note = "; " + SAMPLE_NOTE + "\n"
    write_text(os.path.join(config, "product.ini"), note + """[GENERAL]
Platform=NT_XP
DriverDirNT=drivers\\print\\WIN_NT.40\\%LANG%
DriverDir2K=drivers\\print\\WIN_2000\\%LANG%
ProductKey=Sample
OEMDisplay=Quorvane Sample Edition
LogName=QuorvaneSample.log
UseDriversIni=0
ConvertOldLog=1

[ARP_INFORMATION]
DisplayName=%Product.Name%
Publisher=%Product.Maker%
DisplayVersion=1.4.0.12
Comments=%Setup.Title% (sample)
""")
    write_text(os.path.join(config, "install.map"), note + """[Components]
Printers=Printers.cif
Drivers=PRINTERS.CIF
Tools=Tools.cif
Help=Tools.cif
Uninstaller=Uninstaller.cif
""")
    write_text(os.path.join(config, "Printers.cif"), note + """[Defines]
INSTALL_DIR=$PROGRAMFILES_DIR$\\Quorvane

[Printers]
Version=1.4.0.12
Platform=NT_XP

[Drivers]
Version=1.4.0.12
Platform=NT_XP
""")
    write_text(os.path.join(config, "Tools.cif"), note + """[Defines]
INSTALL_DIR=$PROGRAMFILES_DIR$\\Quorvane
TOOLS_DIR=$INSTALL_DIR$\\Tools

[Tools]
Version=1.4.0.12
SubComponents=Help
Requires=Printers

[Tools_Actions]
File,CREATEDIR,$TOOLS_DIR$
File,COPY,$CD_ROOT_DIR$\\install\\bin\\QvSample.dll,$TOOLS_DIR$
[2K,XP]File,COPY,$CD_ROOT_DIR$\\install\\bin\\QvSample.exe,$TOOLS_DIR$
Unzip,$CD_ROOT_DIR$\\install\\bin\\Tools.zip,$TOOLS_DIR$

[Tools_Uninstall]
File,DELETEDIR,$TOOLS_DIR$

[Help]
Version=1.4.0.12
Log=FALSE

[Help_Actions]
File,CREATEDIR,$INSTALL_DIR$\\Help
""")
    write_text(os.path.join(config, "Uninstaller.cif"), note + """[Defines]
INSTALL_DIR=$PROGRAMFILES_DIR$\\Quorvane

[Uninstaller]
Version=1.4.0.12

[Uninstaller_Actions]
File,COPYRECURSIVE,$CD_ROOT_DIR$\\install\\config,$INSTALL_DIR$\\Uninstall\\config
""")
    # The install script: its "Drivers" section names the printer sections.
    printers = [m for m in models if m.stream == "PS"][:2]
    install = [note + "[Install]", "Language=", "Drivers=1", "Tools=2", "Uninstaller=1", "", "[Drivers]"]
    install += ["SamplePrinter%d=1" % i for i in range(len(printers))] + [""]
    for i, m in enumerate(printers):
        install += ["[SamplePrinter%d]" % i, "Name=Sample %s" % m.model, "Model=%s" % m.model, "Stream=PS",
                    "Port=LPT1:", "Comment=%Setup.Title%", "Location=Sample room", ""]
    write_text(os.path.join(config, "Sample.cif"), "\n".join(install))
    uninstall = [note + "[Uninstall]", "Printers=1", "Drivers=1", "Tools=1", "Uninstaller=1", "", "[Printers]"]
    uninstall += ["Sample %s=1" % m.model for m in printers] + ["", "[Drivers]"]
    uninstall += ["%s=1" % m.driver for m in printers] + ["", "[Tools]", "Help=1", "",
                  "[Tools_Uninstall]", "File,DELETEDIR,$PROGRAMFILES_DIR$\\Quorvane\\Tools", "",
                  "[Uninstaller]", "Version=1.4.0.12", ""]
    write_text(os.path.join(config, "Uninstall.cif"), "\n".join(uninstall))
    # The model-list file of the model exports: one listed model that the
    # medium's INF files also offer, one whose INF the medium lacks.
    kept = next(m for m in models if m.stream == "PS" and m.manufacturer == "HP")
    write_text(os.path.join(config, "DriverUnst.ini"), note + """[Manufacturer]
M0=HP

[HP]
P0=%s
P1=HP LaserJet 4 Plus

[%s]
Streams=PS
PSName=%s
PSInf.2K=%s

[HP LaserJet 4 Plus]
Streams=PS,PCL
PSName=HP LaserJet 4 Plus PS
PSInf.2K=HPLJ4P.INF
PCLName=HP LaserJet 4 Plus
PCLInf.2K=HPLJ4PCL.INF
""" % (kept.model, kept.model, kept.driver, INF_NAMES["PS"]))
    write_text(os.path.join(config, "uninstall.cgf"), note + """[MAIN.Init]
PopulateUninstallTree(ComponentTree)

[MAIN.EnableControls]
EnableWindow(RemoveButton,1)

[MAIN.RemoveButton.ButtonClick]
WriteTreeToScript(ComponentTree)
StartUninstall()

[MAIN.CancelButton.ButtonClick]
ExitApp()
""")
    write_text(os.path.join(config, "uninstall.xml"), """<?xml version="1.0" encoding="UTF-8"?>
<!-- %s -->
<GUI>
  <Window ID="MAIN">
    <PROPERTIES>
      <CAPTION>%%Uninstall.CancelRusureTitle%%</CAPTION>
      <SIZE>480,360</SIZE>
    </PROPERTIES>
    <StaticText ID="Heading">
      <CAPTION>%%Setup.Title%%</CAPTION>
      <POSITION>12,12</POSITION>
    </StaticText>
    <Tree ID="ComponentTree" ROOTNAME="Components">
      <POSITION>12,40</POSITION>
      <SIZE>456,260</SIZE>
    </Tree>
    <Button ID="RemoveButton" DEFAULT="1">
      <CAPTION>Remove</CAPTION>
      <POSITION>300,316</POSITION>
    </Button>
    <Button ID="CancelButton">
      <CAPTION>Cancel</CAPTION>
      <POSITION>390,316</POSITION>
    </Button>
  </Window>
</GUI>
""" % SAMPLE_NOTE)


# ------------------------------------------------------ packed forms of files

class Manifest:
    def __init__(self, root):
        self.root = root
        self.lines = []

    def add(self, kind, path, other):
        self.lines.append("%s\t%s\t%s" % (kind, self.relative(path), other))

    def relative(self, path):
        return os.path.relpath(path, self.root).replace(os.sep, "\\")

    def write(self):
        write_text(os.path.join(self.root, "MANIFEST.txt"), "\n".join(self.lines) + "\n")


def compressed_name(name):
    """The name COMPRESS.EXE -r gives: the extension's last character
    becomes "_"; it is kept in the header, so only names whose extension has
    three or more characters are compressed here."""
    stem, ext = os.path.splitext(name)
    return stem + ext[:-1] + "_", ext[-1]


# Offset of the stored name's missing character in the SZDD header.
SZDD_MISSING_CHAR_AT = 9


def compress(plain, manifest):
    """Replaces the file by its SZDD form under its compressed name."""
    folder, name = os.path.split(plain)
    target, missing = compressed_name(name)
    subprocess.run(["mscompress", name], cwd=folder, check=True, stdout=subprocess.DEVNULL)
    made = os.path.join(folder, name + "_")
    with open(made, "r+b") as f:
        f.seek(SZDD_MISSING_CHAR_AT)
        f.write(missing.encode("ascii"))
    os.replace(made, os.path.join(folder, target))
    original = os.path.join(manifest.root, "plain", manifest.relative(plain).replace("\\", os.sep))
    os.makedirs(os.path.dirname(original), exist_ok=True)
    os.replace(plain, original)
    manifest.add("szdd", os.path.join(folder, target), manifest.relative(original))


def compress_folder_files(root, manifest):
    """The Windows 2000/XP folders of the remote install hold their data
    files and resource texts compressed only, as shipped media do; the
    originals are kept under plain\\ for the comparison. The language
    folders share one compressed copy of each file."""
    first = None
    for _, _, language in LANGUAGES:
        folder = os.path.join(root, "drivers", "print", "win_2kxp", language)
        for name in sorted(os.listdir(folder)):
            if len(os.path.splitext(name)[1]) <= 3 or name.upper().endswith(".INF"):
                continue
            path = os.path.join(folder, name)
            if first is None:
                # A hard link of the other folders' file: made a copy of its
                # own, so compressing it leaves theirs alone.
                data = open(path, "rb").read()
                os.remove(path)
                with open(path, "wb") as f:
                    f.write(data)
                compress(path, manifest)
                continue
            os.remove(path)
            target = compressed_name(name)[0]
            link(os.path.join(first, target), os.path.join(folder, target))
            original = os.path.join("plain", os.path.relpath(os.path.join(first, name), root))
            manifest.add("szdd", os.path.join(folder, target), original.replace(os.sep, "\\"))
        first = first or folder


def cabinet_members(cabinet):
    """The member names cabextract lists: the rows below its ruled line."""
    listing = subprocess.run(["cabextract", "-l", cabinet], check=True, stdout=subprocess.PIPE).stdout.decode()
    rows = listing.splitlines()
    ruled = next(i for i, line in enumerate(rows) if line.startswith("-----"))
    return [line.split("|")[-1].strip() for line in rows[ruled + 1:] if line.count("|") == 2]


def write_cabinet(root, models, files, manifest):
    """driver.CAB: the driver files and every data file, without folders."""
    source = os.path.join(root, "drivers", "print", "WIN_2000", LIST_LANGUAGE_FOLDER)
    members = sorted(set(files) | {m.data_file for m in models})
    cabinet = os.path.join(root, "drivers", "print", "driver.CAB")
    subprocess.run(["gcab", "-c", "-n", "-z", cabinet] + [os.path.join(source, m) for m in members], check=True)
    listed = sorted(cabinet_members(cabinet))
    if listed != members:
        fail("cabextract lists %s, the cabinet was made of %s" % (listed, members))
    for member in members:
        manifest.add("cab", cabinet, manifest.relative(os.path.join(source, member)))


def write_utf16_twins(root, manifest):
    """UTF-16LE twins with their byte order mark, made by iconv, under
    utf16\ at the same relative path."""
    config = os.path.join(root, "install", "config")
    sources = [os.path.join(config, "Drivers.ini"), os.path.join(config, "product.ini"),
               os.path.join(config, "install.map"), os.path.join(config, "Printers.cif")]
    sources += [os.path.join(config, "nls", code + ".nls") for code, _, _ in LANGUAGES]
    sources.append(os.path.join(root, "drivers", "print", "WIN_2000", LIST_LANGUAGE_FOLDER, INF_NAMES["PS"]))
    for source in sources:
        twin = os.path.join(root, "utf16", os.path.relpath(source, root))
        os.makedirs(os.path.dirname(twin), exist_ok=True)
        body = subprocess.run(["iconv", "-f", "UTF-8", "-t", "UTF-16LE", source], check=True,
                              stdout=subprocess.PIPE).stdout
        with open(twin, "wb") as f:
            f.write(b"\xff\xfe" + body)
        manifest.add("utf16", twin, manifest.relative(source))


# The PE files of install\bin: a 32-bit library, a 64-bit program of a later
# version and a library without a version.
PE_FILES = [
    ("QvSample.dll", False, (1, 4, 0, 12), "Quorvane sample library"),
    ("QvSample.exe", True, (2, 0, 3, 1), "Quorvane sample program"),
    ("QvNoVer.dll", False, None, None),
]


def write_pe_files(root, manifest):
    folder = os.path.join(root, "install", "bin")
    os.makedirs(folder, exist_ok=True)
    for name, plus, version, description in PE_FILES:
        if version:
            text = ".".join(str(n) for n in version)
            resources = {pe_fixture.RT_VERSION: pe_fixture.version_block(
                version, version[:2] + (0, 0), 0x0409, 0x04B0,
                [("FileDescription", description), ("FileVersion", text), ("ProductName", "Quorvane")])}
        else:
            text = "-"
            resources = {pe_fixture.RT_RCDATA: b"sample data without a version"}
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(pe_fixture.pe_file(plus, resources))
        manifest.add("pe", path, text)


def write_zip(root, manifest):
    """A zip archive of sample tool files, one in a folder, one stored and
    the others deflated."""
    path = os.path.join(root, "install", "bin", "Tools.zip")
    members = [
        ("ReadMe.txt", "Sample tools of the Quorvane test media.\r\n", zipfile.ZIP_DEFLATED),
        ("Tools/Settings.ini", "; %s\r\n[Tools]\r\nEnabled=1\r\n" % SAMPLE_NOTE, zipfile.ZIP_DEFLATED),
        ("Tools/Empty.txt", "", zipfile.ZIP_STORED),
        ("Tools/Nested/Note.txt", "Ein Beispieltext in einem Unterordner: äöü.\r\n", zipfile.ZIP_DEFLATED),
    ]
    with zipfile.ZipFile(path, "w") as archive:
        for name, text, method in members:
            info = zipfile.ZipInfo(name, date_time=(2026, 11, 2, 12, 0, 0))
            info.compress_type = method
            archive.writestr(info, text.encode("utf-8"))
    for name, _, _ in members:
        manifest.add("zip", path, name)


# ----------------------------------------------------------------- the medium

def write_description(root, package, files):
    lines = [
        "Quorvane sample install media, made by testing/installer/make-media.py.",
        "root: %s" % windows_path(root),
        "driver-modules: %s" % ("package " + package if package else "stand-in " + STANDIN_DRIVER),
        "driver-files: %s" % ",".join(files),
        "languages: %s" % ",".join("%s=%s=%s" % lang for lang in LANGUAGES),
        "driver-list: install\\config\\Drivers.ini answers as the list built from the INF files of"
        " drivers\\print\\WIN_2000\\%s and drivers\\print\\WIN_NT.40\\%s, %s being the language folder"
        % (LIST_LANGUAGE_FOLDER, LIST_LANGUAGE_FOLDER, LIST_LANGUAGE_FOLDER),
        "model-list: install\\config\\DriverUnst.ini lists one model of the INF files and one whose INF the"
        " medium lacks",
        "compressed: the win_2kxp folders hold their data files and resource texts compressed only",
        "not-on-this-medium: Windows 9x driver folders, scanner driver folders, the engine and the uninstaller",
    ]
    for folder, platform, streams in PLATFORM_FOLDERS:
        lines.append("driver-folder: drivers\\print\\%s\\<LANG> platform %s INFs %s"
                     % (folder, platform, ",".join(INF_NAMES[s] for s in streams)))
    write_text(os.path.join(root, "MEDIA.txt"), "\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("output")
    parser.add_argument("--driver-package", default="")
    args = parser.parse_args()
    root = os.path.abspath(args.output)
    package = args.driver_package
    if package and not os.path.exists(os.path.join(package, STANDIN_DRIVER)):
        package = ""
    if os.path.exists(root):
        shutil.rmtree(root)
    os.makedirs(root)
    models = load_models()
    config = os.path.join(root, "install", "config")
    files = write_driver_tree(root, models, package)
    write_drivers_ini(os.path.join(config, "Drivers.ini"), root, models)
    write_nls(os.path.join(config, "nls"))
    write_langconv(os.path.join(config, "nls", "LangConv.ini"))
    write_config(config, models)
    manifest = Manifest(root)
    write_cabinet(root, models, files, manifest)
    compress_folder_files(root, manifest)
    write_utf16_twins(root, manifest)
    write_pe_files(root, manifest)
    write_zip(root, manifest)
    manifest.write()
    write_description(root, package, files)


if __name__ == "__main__":
    main()
