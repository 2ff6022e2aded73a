#pragma once

#include <QtGlobal>

// What the application shell needs of a document's git driver: its last
// status and the operations of the Git menu. Operations start asynchronously;
// one started while another runs throws RuntimeException
// "Git operation already in progress." and starts nothing.
class GitInterface
{
public:
    enum class Statuses : qint64 {
        Error = 0,
        Unknown = 1,
        Untracked = 2,
        Unmodified = 3,
        Modified = 4,
        Changed = 5,
        StagedModified = 6,
        NewlyStaged = 7,
        Deleted = 8,
        Renamed = 9,
    };

    virtual ~GitInterface() = default;

    // The status the last completed operation left (Error until the first).
    virtual Statuses Status() const = 0;
    // Local commits touching the file that the upstream branch lacks.
    virtual int CommitDelta() const = 0;

    virtual void Add() = 0;
    virtual void Fetch() = 0;
    virtual void Push() = 0;
    // Asks git for the status again.
    virtual void RefreshStatus() = 0;
    // Shows the modal commit dialog for this file.
    virtual void ShowCommitDialog() = 0;
};
