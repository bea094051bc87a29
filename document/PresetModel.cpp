/*
 * Moves parameter values between the derived class and two stored sets through its virtual
 * GetParams and SetParams.
 */
#include "document/PresetModel.h"

void PresetModel::StoreSnapshot(int n)
{
    if (n == 1)
        GetParams(snapshot1);
    else if (n == 2)
        GetParams(snapshot2);
}

void PresetModel::RestoreSnapshot(int n)
{
    if (n == 0)
        SetDefaults();
    else if (n == 1)
        SetParams(snapshot1);
    else if (n == 2)
        SetParams(snapshot2);
}
