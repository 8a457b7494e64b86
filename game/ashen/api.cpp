#include "ashen/api.h"

#include <vector>

#include "object/object_base.h"
#include "value/array.h"
#include "world/instance.h"

namespace ashen {

namespace {

std::vector<const RValue*> Pointers(std::initializer_list<QXRValue> args)
{
    std::vector<const RValue*> pointers;
    pointers.reserve(args.size());
    for (const QXRValue& arg : args) pointers.push_back(&arg);
    return pointers;
}

}  // namespace

QXRValue& V(CInstance* self, int slot)
{
    return zvl::SlotOf(self, slot);
}

QXRValue& G(int slot)
{
    return zvl::Global(slot);
}

QXRValue Call(CInstance* self, CInstance* other, const SLLVMFunc& function, std::initializer_list<QXRValue> args)
{
    QXRValue result;
    const std::vector<const RValue*> pointers = Pointers(args);
    zvl::CallBuiltIn(self, other, result, function, std::span<const RValue* const>(pointers));
    return result;
}

void Inherited(CInstance* self, CInstance* other)
{
    QXRValue result;
    zvl::CallBuiltIn(self, other, result, fn::event_inherited);
}

QXRValue Array(CInstance* self, CInstance* other, std::initializer_list<QXRValue> elements)
{
    return Call(self, other, fn::new_array, elements);
}

QXRValue Script(zvl::ScriptFunction script, CInstance* self, CInstance* other, std::initializer_list<QXRValue> args)
{
    QXRValue result;
    const std::vector<const RValue*> pointers = Pointers(args);
    zvl::CallScript(script, self, other, result, std::span<const RValue* const>(pointers));
    return result;
}

QXRValue ScriptNumber(CInstance* self, CInstance* other, const QXRValue& number, std::initializer_list<QXRValue> args)
{
    QXRValue result;
    const std::vector<const RValue*> pointers = Pointers(args);
    zvl::CallScriptNumber(self, other, result, number, std::span<const RValue* const>(pointers));
    return result;
}

QXRValue Get(CInstance* self, const SLLVMVar& variable, int arrayIndex)
{
    return zvl::BuiltIn(self, variable, arrayIndex);
}

void Set(CInstance* self, const SLLVMVar& variable, const QXRValue& value, int arrayIndex)
{
    zvl::SetBuiltIn(self, variable, value, arrayIndex);
}

QXRValue OtherGet(const QXRValue& target, int slot, int arrayIndex)
{
    return zvl::OtherSlot(target, slot, arrayIndex);
}

void OtherSet(const QXRValue& target, int slot, const QXRValue& value, int arrayIndex)
{
    zvl::SetOtherSlot(target, slot, value, arrayIndex);
}

QXRValue OtherGetBuiltIn(const QXRValue& target, const SLLVMVar& variable, int arrayIndex)
{
    return zvl::OtherBuiltIn(target, variable, arrayIndex);
}

QXRValue Elem(QXRValue& array, int index)
{
    const QXRValue* element = array[index];
    return element != nullptr ? QXRValue(*element) : QXRValue();
}

QXRValue& ElemRef(QXRValue& array, int index)
{
    RValue* element = ARRAY_LVAL_RValue(&array, index);
    if (element != nullptr) return static_cast<QXRValue&>(*element);
    static QXRValue scratch;
    zvl::Release(scratch);
    return scratch;
}

QXRValue Text(const std::string& text)
{
    return QXRValue(text.c_str());
}

}  // namespace ashen
