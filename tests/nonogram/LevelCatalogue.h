// A level catalogue read from the text of its entries, for the catalogue
// and level definition tests.
#pragma once

#include <string>

#include "core/object/GeneralClasses.h"
#include "core/storage/XMLStorage.h"
#include "nonogram/LevelDefs.h"

inline Ref<IQuillmarchLevelDefRefCollection> Catalogue(const std::string& entries) {
    const Ref<TAbstractObject> object =
        CreateAbstractObject(ClassOf<TQuillmarchLevelDefRefCollection>());
    LoadPersistObject(Ref<IInterface>(object),
                      LoadStorageFromXML("<levels>" + entries + "</levels>"));
    return Query<IQuillmarchLevelDefRefCollection>(object);
}
