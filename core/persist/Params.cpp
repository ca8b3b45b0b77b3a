/*
 * Implements named parameters, an ordered collection of them, and a property object whose
 * properties live in such a collection. Lookups go through the collection's by-name item search,
 * and ParamOf turns a found item into an IParam. SetValue either updates a parameter in place or
 * appends a new TParam. Loading from storage and copying both go through it, so a repeated name
 * ends as one entry holding the later value. TParamsPropertyObject makes its collection in Create,
 * and routes property access, loading and saving through it.
 */
#include "core/persist/Params.h"

#include "core/base/ParamStringUtils.h"

namespace {

Ref<TParam> NewParam(const std::string& name, const Variant& value) {
    Ref<TParam> param = CreateObject<TParam>();
    param->SetName(name);
    param->SetValue(value);
    return param;
}

Ref<IParam> ParamOf(const Ref<IInterface>& item) {
    return Query<IParam>(item);
}

}  // namespace

// ---------------------------------------------------------------------------
// TParam

void TParam::Create() {
    TPersistObject::Create();
    SetNodeName("param");
}

const TPropertyTable& TParam::Table() {
    // clang-format off
    static const TPropertyTable table =
        TPropertyTable::Builder<TParam>(TPersistObject::Table())
            .Field("value", &TParam::value_, std::string()).SaveAlways()
            .Build();
    // clang-format on
    return table;
}

// ---------------------------------------------------------------------------
// TParamCollection

void TParamCollection::Create() {
    TPersistCollection::Create();
    SetNodeName("params");
    SetItemNodeName("param");
}

void TParamCollection::SetParam(const std::string& name, const std::string& value) {
    SetValue(name, Variant(value));
}

void TParamCollection::SetValue(const std::string& name, const Variant& value) {
    // An existing parameter is updated where it stands, keeping its position and the case of its
    // stored name; only an absent name appends.
    if (Ref<IParam> param = ParamOf(Items().GetItemByName(name))) {
        param->SetValue(value);
        return;
    }
    Add(NewParam(name, value));
}

Variant TParamCollection::GetValue(const std::string& name, const Variant& defaultValue) {
    Ref<IParam> param = ParamOf(Items().GetItemByName(name));
    return param ? param->GetValue() : defaultValue;
}

void TParamCollection::LoadItem(const Ref<IHierStorage>& node) {
    // Both attributes default to "", so an element without "name" lands under the empty name;
    // every loaded value is a string variant.
    SetValue(ReadString(node, "name", ""), Variant(ReadString(node, "value", "")));
}

bool TParamCollection::SaveItem(const Ref<IInterface>& item, const Ref<IHierStorage>& node) {
    Ref<IParam> param = ParamOf(item);
    // An item that is not a parameter, or a missing node, is skipped with false.
    if (!param || !node) return false;
    node->SetValue("name", Variant(param->GetName()));
    node->SetValue("value", param->GetValue());
    return true;
}

// ---------------------------------------------------------------------------
// TParamsPropertyObject

void TParamsPropertyObject::Create() {
    TPropertyObject::Create();
    SetNodeName("properties");
    params_ = Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
}

Variant TParamsPropertyObject::GetProperty(const std::string& name) {
    // An absent name answers an empty Variant; only a missing collection answers Variant::Null().
    return params_ ? params_->GetValue(name, Variant()) : Variant::Null();
}

void TParamsPropertyObject::SetProperty(const std::string& name, const Variant& value) {
    if (params_) params_->SetValue(name, value);
}

void TParamsPropertyObject::LoadFrom(const Ref<IHierStorage>& storage) {
    TPropertyObject::LoadFrom(storage);
    // The base properties load first, then the parameters from the child element "properties".
    LoadChildObject(params_, storage, "properties", 0);
}

void TParamsPropertyObject::SaveTo(const Ref<IHierStorage>& storage) {
    TPropertyObject::SaveTo(storage);
    SaveChildObject(params_, storage, "properties");
}

// ---------------------------------------------------------------------------

Ref<IParamCollection> NewParams() {
    return Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
}

Ref<IParamCollection> ParamCollectionFromString(const std::string& text) {
    if (text.empty()) return nullptr;
    TTwoArrayOfString pairs;
    // A text without pairs gives null, not an empty collection; "\a=1\b=2" gives the pairs (a,
    // "1") and (b, "2").
    if (SplitParams(text, pairs, '\\', '=') == 0) return nullptr;
    Ref<IParamCollection> params =
        Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    // Add, unlike SetValue, refuses a name already present, so here the first of repeated names
    // keeps its value.
    for (const auto& pair : pairs) params->Add(NewParam(pair[0], Variant(pair[1])));
    return params;
}

Ref<IParamCollection> CopyParamCollection(const Ref<IParamCollection>& source) {
    if (!source) return nullptr;
    Ref<IParamCollection> copy =
        Query<IParamCollection>(CreateAbstractObject(ClassOf<TParamCollection>()));
    const int32_t count = source->GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (Ref<IParam> param = source->GetParam(Variant(i))) {
            // SetValue lets a repeated name update the earlier copy, which keeps its first
            // position but takes the later value.
            copy->SetValue(param->GetName(), param->GetValue());
        }
    }
    return copy;
}
