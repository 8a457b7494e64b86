// An instance's body made from its object's physics properties.
#include <cmath>
#include <cstdio>

#include "code/error.h"
#include "draw/sprite.h"
#include "physics/physics_fixture.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "world/instance.h"
#include "world/object.h"

void CInstance::RebuildPhysicsBody(CRoom* room)
{
    if (i_physicsobject != nullptr) {
        delete i_physicsobject;  // destroys the body in its world
        i_physicsobject = nullptr;
    }
    if (i_object != nullptr && i_object->m_physics != 0) CreatePhysicsBody(room);
}

void CInstance::CreatePhysicsBody(CRoom* room)
{
    if (room == nullptr || room->m_pPhysicsWorld == nullptr) return;
    CObjectZV* object = i_object;
    if (object == nullptr || object->m_physics == 0 || !Sprite_Exists(i_spriteindex)) return;
    CPhysicsWorld* world = room->m_pPhysicsWorld;
    const float s = world->m_scale;
    const float sx = i_imagescalex, sy = i_imagescaley;
    CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
    float offsetX = 0.0f, offsetY = 0.0f;
    char message[1024];
    const int n = object->m_pointCount;
    if (object->m_shape == 1 || object->m_shape == 2) {
        fixture->SetPolygonShape();
        // A mirrored shape is walked backwards so that it stays clockwise.
        const bool forward = sx * sy >= 0.0f;
        for (int i = 0; i < n; ++i) {
            const CObjectZV::Point& p = object->m_points[forward ? i : n - 1 - i];
            fixture->AddShapePoint(p.x * s * sx, p.y * s * sy);
        }
    } else if (object->m_shape == 0) {
        if (n < 2) {
            snprintf(message, sizeof message, "Corrupt shape data for %s\n", Object_Name(i_objindex));
            Error_Show(message, false);
        } else {
            float k = sx;
            if (!(std::fabs(sx - sy) < 0.0001f)) {  // a scale that is not a number too
                snprintf(message, sizeof message,
                         "Image scale for physics object using circle collision should not vary across axes: %s\n",
                         Object_Name(i_objindex));
                Error_Show(message, false);
                k = 1.0f;
            }
            fixture->SetCircleShape(s * k * object->m_points[1].x);
            offsetX = -k * object->m_points[0].x;
            offsetY = -k * object->m_points[0].y;
        }
    }
    fixture->m_linearDamping = object->m_linearDamping;
    fixture->m_angularDamping = object->m_angularDamping;
    fixture->m_def.isSensor = object->m_sensor != 0;
    fixture->m_def.filter.groupIndex = static_cast<int16_t>(object->m_group);
    fixture->m_def.density = object->m_density;
    fixture->m_def.restitution = object->m_restitution;
    fixture->m_def.friction = object->m_friction;
    fixture->m_awake = object->m_awake != 0;
    if (object->m_kinematic != 0) fixture->m_kinematic = true;
    world->CreateBody(fixture, this, offsetX, offsetY);
    CPhysicsFixtureFactory::DestroyFixture(static_cast<unsigned>(fixture->m_id));
}
