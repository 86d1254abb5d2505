#include "batch/wizard/BatchOperationPages.h"

#include "batch/settings/BatchProfile.h"
#include "batch/wizard/BatchWizardText.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace bw = batchwizard;

CTabFilterPageEx::CTabFilterPageEx(const QString& title) : m_title(title) {}

void CTabFilterPageEx::LoadSettings(CBatchProOperation* settings, bool silent)
{
    if (!settings)
        return;
    m_report = 0;
    WriteControls(settings);
    if (!silent && onParametersChanged)
        onParametersChanged();
    m_report = 1;
}

void CTabFilterPageEx::StoreSettings(CBatchProOperation* settings)
{
    if (settings && m_report == 1)
        settings->Activated = 1;
}

void CTabFilterPageEx::Changed()
{
    if (m_report == 1 && onParametersChanged)
        onParametersChanged();
}

CDialogBatchRotate::CDialogBatchRotate() : CTabFilterPageEx(bw::Text(IDS_BW_OP_ROTATE))
{
    auto* layout = new QFormLayout(this);
    m_option = new QComboBox;
    m_option->addItem(bw::Text(IDS_BW_ROTATE_NONE), CBatchProRotate::NO_ROTATION);
    m_option->addItem(bw::Text(IDS_BW_ROTATE_LEFT), CBatchProRotate::LEFT_90);
    m_option->addItem(bw::Text(IDS_BW_ROTATE_RIGHT), CBatchProRotate::RIGHT_90);
    m_option->addItem(bw::Text(IDS_BW_ROTATE_180), CBatchProRotate::ROTATE_180);
    m_option->addItem(bw::Text(IDS_BW_ROTATE_FREE), CBatchProRotate::CUSTOM_ANGLE);
    m_angle = new QDoubleSpinBox;
    m_angle->setRange(-360.0, 360.0);
    m_angle->setDecimals(2);
    layout->addRow(bw::Text(IDS_BW_OP_ROTATE), m_option);
    layout->addRow(bw::Text(IDS_BW_ROTATE_ANGLE), m_angle);
    connect(m_option, &QComboBox::currentIndexChanged, this, [this] {
        m_angle->setEnabled(m_option->currentData().toInt() == CBatchProRotate::CUSTOM_ANGLE);
        Changed();
    });
    connect(m_angle, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
}

void CDialogBatchRotate::WriteControls(CBatchProOperation* settings)
{
    auto* rotate = static_cast<CBatchProRotate*>(settings);
    const int index = m_option->findData(rotate->Option);
    m_option->setCurrentIndex(index >= 0 ? index : 0);
    m_angle->setValue(rotate->Angle);
    m_angle->setEnabled(rotate->Option == CBatchProRotate::CUSTOM_ANGLE);
}

void CDialogBatchRotate::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* rotate = static_cast<CBatchProRotate*>(settings);
    rotate->Option = m_option->currentData().toInt();
    switch (rotate->Option) {
    case CBatchProRotate::LEFT_90: rotate->Angle = -90.0; break;
    case CBatchProRotate::RIGHT_90: rotate->Angle = 90.0; break;
    case CBatchProRotate::ROTATE_180: rotate->Angle = 180.0; break;
    case CBatchProRotate::CUSTOM_ANGLE: rotate->Angle = m_angle->value(); break;
    default: rotate->Angle = 0.0; break;
    }
}

CDialogBatchProcessResize::CDialogBatchProcessResize() : CTabFilterPageEx(bw::Text(IDS_BW_OP_RESIZE))
{
    auto* layout = new QFormLayout(this);
    m_type = new QComboBox;
    m_type->addItem(bw::Text(IDS_BW_RESIZE_PIXELS), CBatchProResize::PIXEL_DIMENSIONS);
    m_type->addItem(bw::Text(IDS_BW_RESIZE_PERCENT), CBatchProResize::PERCENT);
    m_width = new QSpinBox;
    m_height = new QSpinBox;
    for (QSpinBox* box : {m_width, m_height})
        box->setRange(1, 30000);
    m_percent = new QDoubleSpinBox;
    m_percent->setRange(1.0, 1000.0);
    layout->addRow(bw::Text(IDS_BW_OP_RESIZE), m_type);
    layout->addRow(bw::Text(IDS_BW_RESIZE_WIDTH), m_width);
    layout->addRow(bw::Text(IDS_BW_RESIZE_HEIGHT), m_height);
    layout->addRow(bw::Text(IDS_BW_RESIZE_PERCENT), m_percent);
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    for (QSpinBox* box : {m_width, m_height})
        connect(box, &QSpinBox::valueChanged, this, [this] { Changed(); });
    connect(m_percent, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
}

void CDialogBatchProcessResize::WriteControls(CBatchProOperation* settings)
{
    auto* resize = static_cast<CBatchProResize*>(settings);
    const int index = m_type->findData(resize->type);
    m_type->setCurrentIndex(index >= 0 ? index : 0);
    m_width->setValue(resize->pixelWidth);
    m_height->setValue(resize->pixelHeight);
    m_percent->setValue(resize->percentWidth);
}

void CDialogBatchProcessResize::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* resize = static_cast<CBatchProResize*>(settings);
    resize->type = m_type->currentData().toInt();
    resize->pixelWidth = m_width->value();
    resize->pixelHeight = m_height->value();
    resize->percentWidth = m_percent->value();
    resize->percentHeight = m_percent->value();
}

CDialogBatchSharpness::CDialogBatchSharpness() : CTabFilterPageEx(bw::Text(IDS_BW_OP_SHARPEN))
{
    auto* layout = new QFormLayout(this);
    m_amount = new QSpinBox;
    m_amount->setRange(0, 500);
    m_radius = new QSpinBox;
    m_radius->setRange(1, 100);
    m_threshold = new QSpinBox;
    m_threshold->setRange(0, 255);
    layout->addRow(bw::Text(IDS_BW_SHARPEN_AMOUNT), m_amount);
    layout->addRow(bw::Text(IDS_BW_SHARPEN_RADIUS), m_radius);
    layout->addRow(bw::Text(IDS_BW_SHARPEN_THRESHOLD), m_threshold);
    for (QSpinBox* box : {m_amount, m_radius, m_threshold})
        connect(box, &QSpinBox::valueChanged, this, [this] { Changed(); });
}

void CDialogBatchSharpness::WriteControls(CBatchProOperation* settings)
{
    auto* sharp = static_cast<CBatchSharpness*>(settings);
    m_amount->setValue(sharp->Amount);
    m_radius->setValue(sharp->Radius);
    m_threshold->setValue(sharp->Threshold);
}

void CDialogBatchSharpness::StoreSettings(CBatchProOperation* settings)
{
    CTabFilterPageEx::StoreSettings(settings);
    if (!settings)
        return;
    auto* sharp = static_cast<CBatchSharpness*>(settings);
    sharp->Amount = m_amount->value();
    sharp->Radius = m_radius->value();
    sharp->Threshold = m_threshold->value();
}

CDialogBatchSepia::CDialogBatchSepia() : CTabFilterPageEx(bw::Text(IDS_BW_OP_SEPIA))
{
    auto* layout = new QFormLayout(this);
    layout->addRow(new QLabel(bw::Text(IDS_BW_SEPIA_TEXT)));
}

std::unique_ptr<CTabFilterPageEx> CreateBatchSettingsPage(int operation)
{
    switch (operation) {
    case BatchProfile::ROTATE: return std::make_unique<CDialogBatchRotate>();
    case BatchProfile::RESIZE: return std::make_unique<CDialogBatchProcessResize>();
    case BatchProfile::SEPIA: return std::make_unique<CDialogBatchSepia>();
    case BatchProfile::SHARPNESS: return std::make_unique<CDialogBatchSharpness>();
    default: return nullptr;
    }
}
