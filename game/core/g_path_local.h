// Object paths: what the list and the update share.
#pragma once

struct PathFollower;

// The follower the update walk goes on with: deleting it moves the walk on,
// so an end callback may delete any follower.
extern PathFollower *PathWalkNext;
