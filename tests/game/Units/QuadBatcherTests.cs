using System.Collections.Generic;
using NivexEngine;
using NivexTests;
using Object = NivexEngine.Object;

namespace NivexGameTests.Units
{
    public static class QuadBatcherTests
    {
        [Test]
        public static void PartsSortIntoBatchesByMaterialAndDepthLayer()
        {
            // z, fixed, expected key (-1: above every layer, not drawn).
            object[][] cases =
            {
                new object[] { 0f, true, 0 },
                new object[] { -0.25f, true, 25 },
                new object[] { 0.005f, true, 0 },
                new object[] { 0.02f, true, -1 },
                new object[] { -0.25f, false, 24 },
                new object[] { -0.5f, false, 48 },
                new object[] { 0.03f, false, 0 },
                new object[] { 0.04f, false, -1 },
            };
            using (QuadScene scene = new QuadScene())
            {
                int sharedQueue = scene.Red.renderQueue;
                List<string> made = LogRecorder.Capture(() =>
                {
                    foreach (object[] row in cases)
                    {
                        float z = (float)row[0];
                        bool fixedTransform = (bool)row[1];
                        int key = (int)row[2];
                        string what = (fixedTransform ? "fixed" : "moving") + " z " + z;
                        XManPart part = scene.Part("Part", new Vector3(1f, 2f, z), fixedTransform);
                        if (key < 0)
                        {
                            Check.True(part.Builder == null && part.Slot == -1, what + ": not batched");
                            continue;
                        }
                        Check.Equal(key, part.Layer, what + ": key");
                        XMan batch = part.Builder;
                        Check.True(batch == QuadScene.Batch(scene.Red, key), what + ": its batch is indexed by material and key");
                        Check.Equal("Batch-Red@" + key, batch.gameObject.name, what + ": batch name");
                        Check.Equal(3000 + key, batch.renderer.material.renderQueue, what + ": render queue");
                    }
                });
                Check.Equal(2, made.FindAll(line => line.Contains("above every drawn layer")).Count,
                            "one warning for each part above the layers");
                Check.Equal(sharedQueue, scene.Red.renderQueue, "each layer sets the queue of its own copy of the material");
                List<string> log = LogRecorder.Capture(() => Host.Frames(1));
                Check.Equal(0, log.FindAll(line => line.Contains("above every drawn layer")).Count,
                            "registering again at Start warns no more");
            }
        }

        [Test]
        public static void APartRegisteredFromEveryPathTakesOneSlot()
        {
            using (QuadScene scene = new QuadScene())
            {
                XManPart first = scene.Part("First", Vector3.zero, true);
                XManPart second = scene.Part("Second", new Vector3(5f, 0f, 0f), true);
                Host.Frames(1);
                XManRegistry.Instance.Register(first);
                first.Register();
                XMan batch = first.Builder;
                Check.True(second.Builder == batch, "a second part of one material and depth joins the batch");
                Check.Equal(2, batch.PartCount, "Start and a repeated Register add nothing");
                Check.Equal(0, first.Slot, "first slot");
                Check.Equal(1, second.Slot, "second slot");
            }
        }

        [Test]
        public static void BatchesGrowByTenSlotsAndReuseFreedOnes()
        {
            using (QuadScene scene = new QuadScene())
            {
                XManPart[] parts = new XManPart[11];
                for (int i = 0; i < 10; ++i)
                    parts[i] = scene.Part("Part" + i, new Vector3(i, 1f, 0f), true);
                XMan batch = parts[0].Builder;
                Check.Equal(10, batch.SlotCount, "a new batch has ten slots");
                parts[10] = scene.Part("Part10", new Vector3(10f, 1f, 0f), true);
                Check.Equal(20, batch.SlotCount, "the eleventh part grows it to twenty");
                Check.Equal(80, batch.Mesh.vertices.Length, "four corners a slot");
                Check.Equal(120, batch.Mesh.triangles.Length, "six indices a slot");
                Check.Equal(10, parts[10].Slot, "the eleventh slot");

                parts[3].gameObject.active = false;
                for (int corner = 0; corner < 4; ++corner)
                    Check.Equal(Vector3.zero, batch.Mesh.vertices[3 * 4 + corner], "a freed slot's corner " + corner);
                Check.Equal(10, batch.PartCount, "ten left");
                Check.Equal(-1, parts[3].Slot, "the removed part holds no slot");
                XManPart next = scene.Part("Next", new Vector3(0f, 7f, 0f), true);
                Check.Equal(3, next.Slot, "the next part takes the freed slot");
                Check.Equal(new Vector3(-0.5f, 7.5f, 0f), QuadScene.Corner(next, 0), "and writes its corners there");
                Check.Equal(20, batch.SlotCount, "no growth");
            }
        }

        [Test]
        public static void CornersFollowTheAnchorAndTheTextureRectangle()
        {
            using (QuadScene scene = new QuadScene())
            {
                GameObject holder = scene.Holder("Holder");
                XManPart part = scene.Part("Anchored", new Vector3(10f, 5f, -0.5f), new Vector3(4f, 6f, 1f), false, 3,
                                           holder.transform);
                Check.Equal(new Vector3(8f, 11f, -0.5f), QuadScene.Corner(part, 0), "top-left");
                Check.Equal(new Vector3(12f, 11f, -0.5f), QuadScene.Corner(part, 1), "top-right");
                Check.Equal(new Vector3(12f, 5f, -0.5f), QuadScene.Corner(part, 2), "bottom-right");
                Check.Equal(new Vector3(8f, 5f, -0.5f), QuadScene.Corner(part, 3), "bottom-left");
                int[] triangles = part.Builder.Mesh.triangles;
                Check.Equal("0,1,2,0,2,3", string.Join(",", new[] { triangles[0], triangles[1], triangles[2], triangles[3],
                                                                     triangles[4], triangles[5] }), "two triangles");

                part.Offset = new Vector2(0.25f, 0.5f);
                part.Scale = new Vector2(0.5f, 0.75f);
                part.Builder.AnimatedTexture = true;
                holder.transform.position = new Vector3(1f, 0f, 0f);
                Host.Frames(1);
                Vector2[] uvs = part.Builder.Mesh.uv;
                Check.Equal(new Vector2(0.25f, 0.75f), uvs[0], "uv top-left");
                Check.Equal(new Vector2(0.5f, 0.75f), uvs[1], "uv top-right");
                Check.Equal(new Vector2(0.5f, 0.5f), uvs[2], "uv bottom-right");
                Check.Equal(new Vector2(0.25f, 0.5f), uvs[3], "uv bottom-left");
                Check.Equal(new Vector3(9f, 11f, -0.5f), QuadScene.Corner(part, 0), "a move rewrites the corners");
            }
        }

        [Test]
        public static void MovingPartsChangeBatchAcrossALayerAndWithTheirFrame()
        {
            using (QuadScene scene = new QuadScene())
            {
                XManPart part = scene.Part("Mover", new Vector3(0f, 0f, -0.03f), false);
                XManPart stays = scene.Part("Stays", new Vector3(3f, 0f, -0.01f), false);
                XMan near = part.Builder;
                Check.Equal("Batch-Red@0", near.gameObject.name, "starts in layer 0");
                Host.Frames(1);
                part.transform.position = new Vector3(0f, 1f, -0.05f);
                stays.transform.position = new Vector3(3f, 1f, -0.02f);
                Host.Frames(1);
                Check.Equal("Batch-Red@4", part.Builder.gameObject.name, "crossed into layer 4");
                Check.Equal(1, near.PartCount, "the old batch kept the other part");
                Check.True(stays.Builder == near, "a move within the layer stays");
                Check.Equal(new Vector3(2.5f, 1.5f, -0.02f), QuadScene.Corner(stays, 0), "and is rewritten in place");
                Check.Equal(Vector3.zero, near.Mesh.vertices[0], "the mover's old quad is gone from the old batch");

                part.Frame = 1;
                Host.Frames(1);
                Check.Equal("Batch-Blue@4", part.Builder.gameObject.name, "a new frame's material is another batch");
            }
        }

        [Test]
        public static void AHiddenBarLeavesItsBatchAndReturns()
        {
            using (QuadScene scene = new QuadScene())
            {
                GameObject bar = scene.Holder("Bar");
                bar.active = false;
                UnitBar unitBar = bar.AddComponent<UnitBar>();
                XManPart fill = scene.Part(Children.Fill, new Vector3(0f, 0f, -1f), Vector3.one, true, 4, bar.transform);
                bar.active = true;
                Host.Frames(1);
                Check.True(fill.Builder == null, "the bar starts hidden, out of its batch");
                unitBar.SetShown(true);
                Check.True(fill.Builder != null, "shown: back in a batch");
                unitBar.SetFraction(0.25f);
                unitBar.SetLook(UnitBar.SlowedLook);
                Check.Equal(0.25f, fill.transform.localScale.x, "the fill is shortened");
                Check.Equal(new Vector2(0.25f, 0.5f), fill.Scale, "its texture crop follows, in the slowed band");
                Check.Equal(new Vector2(0f, 0.25f), fill.Offset, "the band's lower edge");
                XMan batch = fill.Builder;
                unitBar.SetShown(false);
                Check.Equal(0, batch.PartCount, "hidden: out again");
            }
        }
    }
}
