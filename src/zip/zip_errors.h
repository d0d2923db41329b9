#pragma once
// The errors of the zip writer. Every kind of failure has a class of its
// own, and each carries the message text that the user gets to see.
#include <stdexcept>
#include <string>

namespace tx::zip {

// Base of every error that the zip component raises itself.
class EZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user (or an event handler) stopped the operation.
class EUserCanceled : public EZipError {
 public:
  using EZipError::EZipError;
};

// A write to the archive came up short: the disk is full or the file
// system refused the rest.
class ENotEnoughRoom : public EZipError {
 public:
  ENotEnoughRoom() : EZipError("Not enough room to write archive") {}
};

// An existing archive has no end record (and is taken for one volume of a
// multi-volume set).
class EIncompleteZip : public EZipError {
 public:
  EIncompleteZip() : EZipError("Incomplete Zip File") {}
};

// An existing file without an end record is taken for no archive at all.
class ENotAZipFile : public EZipError {
 public:
  ENotAZipFile() : EZipError("Not a valid zip file!") {}
};

// The directory of an existing archive is not where its end record says,
// or one of its records is missing.
class EBadZipFile : public EZipError {
 public:
  EBadZipFile() : EZipError("Not a valid zip file!") {}
};

// An existing archive whose directory cannot be read whole: an update
// would lose members, so the archive is refused and left as it is.
class EDirectoryNotWhole : public EZipError {
 public:
  EDirectoryNotWhole(const std::string& archive, const std::string& why)
      : EZipError(archive + ": " + why + "; the archive cannot be carried over whole and is left unchanged") {}
};

// The listed paths and patterns named no file; nothing was written.
class ENothingMatched : public EZipError {
 public:
  ENothingMatched() : EZipError("No file matches the paths and patterns given; nothing was written") {}
};

// The buffered stream could not write out its pending data before moving.
class ESeekError : public EZipError {
 public:
  ESeekError() : EZipError("\nSeek error") {}
};

// A sorted member list was asked for something that it cannot do.
class EListError : public EZipError {
 public:
  using EZipError::EZipError;
};

// A capability of the component that this build does not offer
// (spanning, splitting, encryption, deleting members, ...).
class ENotSupported : public EZipError {
 public:
  using EZipError::EZipError;
};

// The finished archive could not be put in the place of the old file; the
// old file is untouched and the new archive stays at its temporary path.
class EDeliveryFailed : public EZipError {
 public:
  using EZipError::EZipError;
};

}  // namespace tx::zip
