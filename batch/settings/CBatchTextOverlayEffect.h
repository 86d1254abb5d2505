#pragma once
// The two effect sets of the text overlay, one for the letters and one for the box: a blend
// mode, a drop shadow, a bevel and the artistic effect.

#include "batch/settings/CBatchOverlayEffects.h"

class CBatchOverlayBevel : public CBatchProOperation {
public:
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    int32_t enabled = 0;
    int32_t bevel = 5;
    int32_t elevation = 20;
    int32_t strength = 10;
    int32_t angle = 315;
};

class CBatchOverlayShadow : public CBatchProOperation {
public:
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    int32_t enabled = 0;
    int32_t distance = 6;
    int32_t opacity = 100;
    int32_t blur = 10;
    int32_t angle = 315;
};

class CBatchTextOverlayEffect : public CBatchProOperation {
public:
    static constexpr int32_t kNormal = 4;

    CBatchTextOverlayEffect();
    CString ToXml(int indent) const override;
    void SetDefaults() override;
    virtual const char16_t* GetElementName() const = 0;

    int32_t BlendMode = kNormal;
    CBatchOverlayBevel Bevel;
    CBatchOverlayShadow Shadow;
    CBatchOverlayEffects Effects;
};

/// The letters' effects: a drop shadow by default.
class CBatchTextOverlayTextEffect : public CBatchTextOverlayEffect {
public:
    CBatchTextOverlayTextEffect();
    void SetDefaults() override;
    const char16_t* GetElementName() const override { return u"TextEffects"; }
};

class CBatchTextOverlayBoxEffect : public CBatchTextOverlayEffect {
public:
    const char16_t* GetElementName() const override { return u"BoxEffects"; }
};

class BatchOverlayBevelImpl : public CBatchReader {
public:
    void Load(CBatchOverlayBevel* target, const ProfileNode* element, const CString& prefix);
};

class BatchOverlayShadowImpl : public CBatchReader {
public:
    void Load(CBatchOverlayShadow* target, const ProfileNode* element, const CString& prefix);
};

class BatchTextOverlayEffectImpl : public CBatchReader {
public:
    void Load(CBatchTextOverlayEffect* target, const ProfileNode* element, const CString& prefix);
};
