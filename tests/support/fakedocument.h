#pragma once

#include "app/bookmarkedfolderitem.h"
#include "document/documentinterface.h"
#include "git/filegit.h"

#include <QStringList>

#include <functional>
#include <memory>

// A document without a view that records the commands sent to it; its path
// and changed state are the test's to set.
class FakeDocument : public DocumentInterface
{
public:
    explicit FakeDocument(const QString &path = QString(), bool editable = true)
        : m_path(BookmarkedFolderItem::fromNativePath(path).nativePath())
        , m_editable(editable)
        , m_git(std::make_unique<FileGit>(path))
    {
    }

    QStringList calls;
    bool changed = false;
    // How often the keys on their way were settled, and what that brings.
    int settles = 0;
    std::function<void()> settling;

    // A save under another name.
    void setPath(const QString &path) { m_path = path; }

    bool IsChanged() override { return changed; }
    void SettleEdits() override
    {
        ++settles;
        if (settling)
            settling();
    }
    QString path() const override { return m_path; }
    bool IsEditable() const override { return m_editable; }
    FileGit *git() override { return m_git.get(); }
    bool SaveChanges(bool saveAs) override
    {
        calls << (saveAs ? QStringLiteral("SaveAs") : QStringLiteral("Save"));
        return true;
    }
    void PrintVisual() override { calls << QStringLiteral("PrintVisual"); }
    void PrintSource(const QString &title) override { calls << QStringLiteral("PrintSource:") + title; }
    void PrintDiff() override { calls << QStringLiteral("PrintDiff"); }
    void PrintVisualToPDF() override { calls << QStringLiteral("PrintVisualToPDF"); }
    void PrintSourceToPDF() override { calls << QStringLiteral("PrintSourceToPDF"); }
    void PrintDiffToPDF() override { calls << QStringLiteral("PrintDiffToPDF"); }
    void ExportToHTML() override { calls << QStringLiteral("ExportToHTML"); }

private:
    QString m_path;
    bool m_editable;
    std::unique_ptr<FileGit> m_git;
};
