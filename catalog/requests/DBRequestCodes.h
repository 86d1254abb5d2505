#pragma once
// Result codes of the catalogue request layer. Codes of the catalogue interface that are not
// listed here pass through unchanged.

inline constexpr int kDBRequestFailed = 512;        ///< failure, or not provided
inline constexpr int kDBRequestSuccess = 513;       ///< success (the interface's 1013 maps here)
inline constexpr int kDBNoSession = 613;            ///< no matching session or connection
inline constexpr int kDBNotCreated = 614;           ///< connection or waiter not created
inline constexpr int kDBArrayNotAllocated = 615;    ///< a result array could not be allocated
inline constexpr int kDBTokenMismatch = 617;        ///< session token does not match
inline constexpr int kDBBusy = 618;                 ///< a session is active, or too many waiters
inline constexpr int kDBPoolClosing = 619;          ///< the pool is closing
inline constexpr int kDBExclusiveRefused = 620;     ///< exclusive session with access mode 0
inline constexpr int kDBNoTranslationTable = 621;   ///< conversion without a translation table
inline constexpr int kDBRequestCatalogExists = 622; ///< CreateCatalog found a catalogue

/// The request layer's form of an interface code: 1013 and 513 are success.
inline int MapInterfaceResult(int code)
{
    return code == 1013 || code == kDBRequestSuccess ? kDBRequestSuccess : code;
}
