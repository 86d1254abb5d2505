#pragma once
// The settings pages of the batch operations on their common base: a page edits one operation's
// settings object and reports every change its user makes; writing its own controls never
// counts as a change.

#include <QWidget>

#include <functional>
#include <memory>

class CBatchProOperation;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

class CTabFilterPageEx : public QWidget {
public:
    explicit CTabFilterPageEx(const QString& title);

    /// Writes the settings into the controls without reporting; unless silent, one report
    /// follows (made while the report flag is still 0, so it switches nothing on).
    void LoadSettings(CBatchProOperation* settings, bool silent);
    /// Takes the controls' values; a report made by the user switches the operation on.
    virtual void StoreSettings(CBatchProOperation* settings);
    const QString& Title() const { return m_title; }
    /// The host's call on every change (the page's values changed).
    std::function<void()> onParametersChanged;
    bool Reporting() const { return m_report == 1; }

protected:
    virtual void WriteControls(CBatchProOperation* settings) = 0;
    /// Called by the controls' change signals.
    void Changed();

private:
    QString m_title;
    int m_report = 1;
};

/// The page of an operation index (table order), or none for an operation without a page yet.
std::unique_ptr<CTabFilterPageEx> CreateBatchSettingsPage(int operation);

class CDialogBatchRotate : public CTabFilterPageEx {
public:
    CDialogBatchRotate();
    void StoreSettings(CBatchProOperation* settings) override;
    QComboBox* OptionBox() const { return m_option; }
    QDoubleSpinBox* AngleBox() const { return m_angle; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    QComboBox* m_option;
    QDoubleSpinBox* m_angle;
};

class CDialogBatchProcessResize : public CTabFilterPageEx {
public:
    CDialogBatchProcessResize();
    void StoreSettings(CBatchProOperation* settings) override;
    QComboBox* TypeBox() const { return m_type; }
    QSpinBox* WidthBox() const { return m_width; }
    QSpinBox* HeightBox() const { return m_height; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    QComboBox* m_type;
    QSpinBox* m_width;
    QSpinBox* m_height;
    QDoubleSpinBox* m_percent;
};

class CDialogBatchSharpness : public CTabFilterPageEx {
public:
    CDialogBatchSharpness();
    void StoreSettings(CBatchProOperation* settings) override;
    QSpinBox* AmountBox() const { return m_amount; }

protected:
    void WriteControls(CBatchProOperation* settings) override;

private:
    QSpinBox* m_amount;
    QSpinBox* m_radius;
    QSpinBox* m_threshold;
};

class CDialogBatchSepia : public CTabFilterPageEx {
public:
    CDialogBatchSepia();

protected:
    void WriteControls(CBatchProOperation*) override {}
};
