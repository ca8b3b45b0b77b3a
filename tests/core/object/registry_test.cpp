/*
 * Tests the class registry. Classes are registered under names that match in any case and are
 * created from text of the form Name{a=1\b=2}, with Create run first and then SetParam once per
 * name=value pair, in order. The probe classes count their live instances, and the fixture checks
 * after every test that none is left, so both finished and half-built objects must be freed.
 * Registration lasts for the whole process, so each name is added only once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ElHashList.h"
#include "core/object/GeneralClasses.h"

namespace {

std::vector<std::string> g_calls;
int g_registeredAlive = 0;

class TProbe : public TAbstractObject {
public:
    // Part of the live count that TearDown expects back at 0.
    TProbe() {
        ++g_registeredAlive;
        // So does one taken inside the C++ constructor, before any creation
        // path has adopted the object.
        Ref<TAbstractObject> self(this);
    }
    ~TProbe() override { --g_registeredAlive; }
    void Create() override {
        TAbstractObject::Create();
        g_calls.push_back("Create");
        // A reference taken and dropped while the object is being built must
        // not free it.
        Ref<TAbstractObject> self(this);
    }
    void SetParam(const std::string& name, const std::string& value) override {
        g_calls.push_back(name + "=" + value);
        // Throwing here lets a test check that a failure partway through the parameters frees the
        // object.
        if (name == "boom") throw Exception("bad parameter");
    }
};

// Not registered itself: it can be created from its class but has no name of its own.
class TProbeChild : public TProbe {};

class TFailingCreate : public TAbstractObject {
public:
    TFailingCreate() { ++g_registeredAlive; }
    ~TFailingCreate() override { --g_registeredAlive; }
    // Create fails before any parameter is applied.
    void Create() override { throw Exception("cannot initialise"); }
};

class TAbstractProbe : public TAbstractObject {
public:
    virtual void Pure() = 0;
};

class TUnregistered : public TAbstractObject {};

// The registry lives as long as the process; register once however often
// the tests run.
void EnsureRegistered(TAbstractClass cls, const std::string& name) {
    // Registering the same name a second time would raise "Duplicate entry.".
    if (!FindRegisteredClass(name)) RegisterObjectClass(cls, name);
}

class Registry : public testing::Test {
protected:
    void SetUp() override {
        EnsureRegistered(ClassOf<TProbe>(), "RegistryProbe");
        // The same class under a second name; looking up by class gives the first name.
        EnsureRegistered(ClassOf<TProbe>(), "RegistryProbeAlias");
        EnsureRegistered(ClassOf<TFailingCreate>(), "RegistryFailingCreate");
        EnsureRegistered(ClassOf<TAbstractProbe>(), "RegistryAbstract");
        g_calls.clear();
        g_registeredAlive = 0;
    }
    void TearDown() override { EXPECT_EQ(g_registeredAlive, 0) << "objects left alive"; }
};

TEST_F(Registry, CreateObjectByName) {
    struct TCase {
        std::string text;
        bool created;
        std::vector<std::string> calls;
    };
    // Names match in any case. The text in the braces is split at backslashes, entries without "="
    // are skipped, and the final character is removed as the closing brace whatever it is. A
    // braced value is unwrapped and its backslashes do not split it, while a stray "}" stays in
    // the value.
    const TCase cases[] = {
        {"RegistryProbe", true, {"Create"}},
        {"registryprobe", true, {"Create"}},
        {"REGISTRYPROBE{}", true, {"Create"}},
        {"RegistryProbeAlias", true, {"Create"}},
        {"RegistryProbe{a=1\\b=2}", true, {"Create", "a=1", "b=2"}},
        {"RegistryProbe{a=1", true, {"Create", "a="}},  // the last character is dropped
        {"RegistryProbe{", true, {"Create"}},
        {"RegistryProbe{=}", true, {"Create", "="}},  // an empty name and value
        {"RegistryProbe{x\\y\\a=1}", true, {"Create", "a=1"}},
        {"RegistryProbe{in={p=1\\q=2}\\b=2}", true, {"Create", "in=p=1\\q=2", "b=2"}},
        {"RegistryProbe{a=1}\\b=2}", true, {"Create", "a=1}", "b=2"}},
        {" RegistryProbe", false, {}},  // names are not trimmed
        {"Unknown{a=1}", false, {}},
        {"Unknown", false, {}},
        {"", false, {}},
        {"{a=1}", false, {}},
        {"RegistryAbstract{a=1}", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        g_calls.clear();
        Ref<TAbstractObject> object;
        // Bad or unknown text gives an empty reference, never an exception.
        EXPECT_NO_THROW(object = CreateObjectByName(c.text));
        EXPECT_EQ(bool(object), c.created);
        if (object) {
            EXPECT_NE(dynamic_cast<TProbe*>(object.get()), nullptr);
            // The result holds the only reference, despite the references taken and dropped during
            // construction.
            EXPECT_EQ(object->RefCount(), 1);
        }
        EXPECT_EQ(g_calls, c.calls);
    }
}

TEST_F(Registry, CreateAbstractObject) {
    Ref<TAbstractObject> plain = CreateAbstractObject(ClassOf<TProbeChild>(), "");
    ASSERT_TRUE(plain);
    EXPECT_NE(dynamic_cast<TProbeChild*>(plain.get()), nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Create"}));

    g_calls.clear();
    // Without a name the parameters start at the first backslash; "noequals" is skipped, and the
    // spaces around the name and value are removed.
    Ref<TProbe> typed = CreateObject<TProbe>("\\z=9\\noequals\\y = 8");
    ASSERT_TRUE(typed);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Create", "z=9", "y=8"}));

    // A null class or an abstract class gives no object.
    EXPECT_FALSE(CreateAbstractObject(nullptr, "a=1"));
    EXPECT_FALSE(CreateAbstractObject(ClassOf<TAbstractProbe>()));
}

TEST_F(Registry, AnExceptionFreesTheHalfBuiltObject) {
    try {
        CreateObjectByName("RegistryProbe{a=1\\boom=x\\b=2}");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "bad parameter");
    }
    // Parameters after the throwing one are never applied.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Create", "a=1", "boom=x"}));
    EXPECT_EQ(g_registeredAlive, 0);

    try {
        CreateObjectByName("RegistryFailingCreate{a=1}");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "cannot initialise");
    }
    // A failing Create also frees the object.
    EXPECT_EQ(g_registeredAlive, 0);
}

TEST_F(Registry, DuplicateNamesRaise) {
    try {
        // The name differs only in case from a registered one, so it counts as a duplicate.
        RegisterObjectClass(ClassOf<TUnregistered>(), "REGISTRYPROBE");
        ADD_FAILURE() << "no exception";
    } catch (const EElHashListError& e) {
        EXPECT_EQ(e.Message(), "Duplicate entry.");
    }
    // The registry is unchanged.
    EXPECT_EQ(FindRegisteredClass("RegistryProbe"), ClassOf<TProbe>());
    // The class that failed to register gets no name either.
    EXPECT_EQ(GetRegisteredClassName(ClassOf<TUnregistered>()), "");
}

TEST_F(Registry, GetRegisteredClassName) {
    // Registered under two names: the first answers.
    EXPECT_EQ(GetRegisteredClassName(ClassOf<TProbe>()), "RegistryProbe");
    // No inheritance test.
    EXPECT_EQ(GetRegisteredClassName(ClassOf<TProbeChild>()), "");
    EXPECT_EQ(GetRegisteredClassName(nullptr), "");

    Ref<TAbstractObject> probe = CreateObjectByName("registryprobealias");
    ASSERT_TRUE(probe);
    // Asking through an object gives the class's first name, whichever name created it.
    EXPECT_EQ(GetRegisteredClassName(*probe), "RegistryProbe");
    Ref<TAbstractObject> child = CreateAbstractObject(ClassOf<TProbeChild>());
    EXPECT_EQ(GetRegisteredClassName(*child), "");
}

TEST_F(Registry, FindRegisteredClass) {
    EXPECT_EQ(FindRegisteredClass("REGISTRYprobe"), ClassOf<TProbe>());
    // Trailing spaces are not ignored.
    EXPECT_EQ(FindRegisteredClass("RegistryProbe "), nullptr);
    EXPECT_EQ(FindRegisteredClass("nothing"), nullptr);
}

}  // namespace
