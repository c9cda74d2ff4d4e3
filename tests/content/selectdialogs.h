#pragma once
// A stand-in for the main window as Select sees it: the dialog answers with a
// prepared path (or is cancelled), messages and navigations are recorded.
#include "cabinet/cabfiles.h"
#include "content/selectpackage.h"

#include <QStringList>
#include <map>
#include <memory>
#include <optional>

struct ContentIniValues
{
    QString collection, display, id;
};

// The [General] values of a test package's plain ASCII Content.ini.
template <typename Files>
ContentIniValues parseContentIni(const Files &files)
{
    ContentIniValues values;
    for (const auto &[name, bytes] : files) {
        if (name.compare("Content.ini", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &line : bytes.split('\n')) {
            const QString text = QString::fromLatin1(line).trimmed();
            if (text.startsWith("Collection="))
                values.collection = text.mid(11);
            else if (text.startsWith("Display="))
                values.display = text.mid(8);
            else if (text.startsWith("ID="))
                values.id = text.mid(3);
        }
    }
    return values;
}

class TestSelectHost : public content::SelectHost
{
public:
    TestSelectHost() : m_cabinet(std::make_shared<TCABFile>()) {}

    void setDialogFileName(const QString &fileName) override { dialogFileName_ = fileName; }
    void setDialogInitialFolder(const QString &folder) override { dialogInitialFolder = folder; }
    bool executeDialog() override
    {
        if (!answer)
            return false;
        dialogFileName_ = *answer;
        return true;
    }
    QString dialogFileName() const override { return dialogFileName_; }
    void showInformation(const QString &text) override { messages << text; }
    int contentKindIndex() const override { return kind; }
    void setOldCollection(const QString &text) override { oldCollection = text; }
    void setOldTitle(const QString &text) override { oldTitle = text; }
    void setRegistryID(const QString &text) override { registryID = text; }
    void setPreviewTarget(const QString &path) override { previewTarget = path; }
    void navigatePreview(const QString &localFile) override { navigations << localFile; }
    QString clientDataFolder() const override { return client; }
    QString workingFolder() const override { return working; }
    QString programFolder() const override { return program; }
    void setSelectedPackage(const QString &path, const QString &name) override
    {
        selectedPath = path;
        selectedName = name;
    }
    void setSoundFileName(const QString &name) override { soundFileName = name; }
    TCABFile &cabFile() override { return *m_cabinet; }

    // The dialog's answer: a path the user picked or typed, or none (cancel).
    std::optional<QString> answer;
    int kind = 0;
    QString client, working, program;

    QString dialogFileName_, dialogInitialFolder;
    QStringList messages, navigations;
    QString oldCollection, oldTitle, registryID, previewTarget;
    QString selectedPath, selectedName, soundFileName;

private:
    std::shared_ptr<TCABFile> m_cabinet; // shared, so a copy of the host records the state only
};
