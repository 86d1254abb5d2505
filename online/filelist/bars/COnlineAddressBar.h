#pragma once
// The strip above the online file list: an editable box with the online path being browsed and a
// history of visited paths kept from one run to the next ("OnlineHistPaths"), and a box for the
// size at which pictures are uploaded. The bar decides nothing: confirming a path or a size goes
// to the owner, which shows the new path once it got there.

#include "browser/CMyComboBoxEx.h"
#include "online/filelist/bars/OnlineBarInterfaces.h"
#include "platform/widgets/CWnd.h"

#include <QIcon>

#include <memory>
#include <string>


class IUploadResolutionDisplay {
public:
    virtual ~IUploadResolutionDisplay() = default;
    virtual void AddResolution(int type) = 0;
    virtual void SelectResolution(int type) = 0;
};

inline constexpr int kOnlineAddressBarId = 21719;

/// The upload-size box: chosen from its list only. Its text part takes no input; releasing the
/// left button over it opens the list.
class CNoEditComboBoxEx : public CMyComboBoxEx {
public:
    explicit CNoEditComboBoxEx(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class COnlineAddressBar : public CWnd, public IAddressDisplay, public IUploadResolutionDisplay {
public:
    /// The program key the history lives under.
    static constexpr char16_t kHistoryKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

    explicit COnlineAddressBar(IAddressBarCallbacks* callbacks, QWidget* parent = nullptr);
    ~COnlineAddressBar() override;

    void SetAddress(const std::u16string& path) override;
    void AddResolution(int type) override;
    void SelectResolution(int type) override;
    void ShowUploadType(int type) override { SelectResolution(type); }

    /// Enter in the address box, or a pick from its list.
    void ConfirmAddress();
    /// Writes the history (the 20 topmost paths); also done when the bar goes.
    void SaveHistory();

    CMyComboBoxEx* GetAddressBox() const { return m_address; }
    CNoEditComboBoxEx* GetUploadBox() const { return m_upload; }
    const std::u16string& GetCurrentPath() const { return m_currentPath; }
    int GetCurrentIndex() const { return m_currentIndex; }
    std::vector<std::u16string> GetHistory() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int OnCreate() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadHistory();
    void MakeCurrent(int index);
    void ShowCurrent();
    bool InAddressBox(QObject* object) const;
    bool InUploadBox(QObject* object) const;

    CMyComboBoxEx* m_address = nullptr;
    /// The online place's icon beside every path of the address box.
    QIcon m_pathIcon;
    CNoEditComboBoxEx* m_upload = nullptr;
    IAddressBarCallbacks* m_callbacks;
    std::u16string m_currentPath;
    int m_currentIndex = -1;
    int m_widestUploadText = 0;
    int m_uploadWidth = 250;
    bool m_saved = false;
};
