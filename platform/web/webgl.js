// The palette looked up on the GPU, as the VGA did it: the screen's colour
// indices are a texture, uploaded only for the rows that changed, the DAC's
// 256 colours another, uploaded when they changed, and a fragment shader
// looks each dot up. It scales the picture as the program's scaler does
// (platform/common/scaler.cpp): each axis blown up by the smallest whole
// number that reaches the target and brought down to it linearly, so that
// only the seams between two picture rows or columns blend, with the same
// integer arithmetic, dot for dot the same picture.

const kVertex = `#version 300 es
void main() {
  // One triangle over the whole canvas.
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}`;

const kFragment = `#version 300 es
precision highp float;
precision highp int;
precision highp usampler2D;
uniform usampler2D indices;  // the screen, one byte a dot
uniform usampler2D colours;  // 256 x 1, the DAC's colours in 8 bits
uniform usampler2D columns;  // one tap a target column: first, second, weight
uniform usampler2D rows;     // one tap a target row
uniform int height;          // of the target
out vec4 colour;

uvec3 At(uint x, uint y) {
  uint index = texelFetch(indices, ivec2(x, y), 0).r;
  return texelFetch(colours, ivec2(index, 0), 0).rgb;
}

// a + (b - a) * weight / 256, truncated, as the scaler blends.
uvec3 Blend(uvec3 a, uvec3 b, uint weight) { return (a * (256u - weight) + b * weight) >> 8u; }

void main() {
  ivec2 dot = ivec2(gl_FragCoord.xy);
  uvec3 column = texelFetch(columns, ivec2(dot.x, 0), 0).rgb;
  uvec3 row = texelFetch(rows, ivec2(height - 1 - dot.y, 0), 0).rgb;
  uvec3 c = Blend(At(column.x, row.x), At(column.y, row.x), column.z);
  if (row.z != 0u) c = Blend(c, Blend(At(column.x, row.y), At(column.y, row.y), column.z), row.z);
  colour = vec4(vec3(c) / 255.0, 1.0);
}`;

// The taps of `target` dots from `source` ones (PictureScaler::Taps), as
// RGBA16UI texels: first, second, weight (0: first alone).
function Taps(source, target) {
  const taps = new Uint16Array(4 * target);
  const factor = Math.floor((target + source - 1) / source), blownUp = source * factor;
  for (let i = 0; i < target; i += 1) {
    const p = Math.min(Math.max(((i + 0.5) * blownUp) / target - 0.5, 0), blownUp - 1);
    const below = Math.floor(p), above = below + 1 < blownUp ? below + 1 : below;
    const weight = Math.round((p - below) * 256);
    let first = Math.floor(below / factor), second = Math.floor(above / factor), kept = 0;
    if (first !== second && weight > 0) {
      if (weight >= 256) first = second;
      else kept = weight;
    }
    if (kept === 0) second = first;
    taps.set([first, second, kept, 0], 4 * i);
  }
  return taps;
}

// The lookup in `canvas`'s WebGL2 context; null where there is none or it
// cannot be built.
export function CreateLookup(canvas) {
  const gl = canvas.getContext('webgl2', { alpha: false, antialias: false, depth: false, stencil: false,
                                           powerPreference: 'low-power' });
  if (!gl) return null;
  const Shader = (type, text) => {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, text);
    gl.compileShader(shader);
    return shader;
  };
  const program = gl.createProgram();
  gl.attachShader(program, Shader(gl.VERTEX_SHADER, kVertex));
  gl.attachShader(program, Shader(gl.FRAGMENT_SHADER, kFragment));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
  gl.useProgram(program);
  gl.bindVertexArray(gl.createVertexArray());
  gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
  const textures = ['indices', 'colours', 'columns', 'rows'].map((name, unit) => {
    const texture = gl.createTexture();
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    for (const parameter of [gl.TEXTURE_MIN_FILTER, gl.TEXTURE_MAG_FILTER]) gl.texParameteri(gl.TEXTURE_2D, parameter, gl.NEAREST);
    gl.uniform1i(gl.getUniformLocation(program, name), unit);
    return texture;
  });
  const heightAt = gl.getUniformLocation(program, 'height');
  const Bind = (unit) => {
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, textures[unit]);
  };
  let source = { width: 0, height: 0 }, target = { width: 0, height: 0 };
  let hasColours = false;
  return {
    gl,
    // The picture's own size and the canvas's, in dots.
    resize(sourceWidth, sourceHeight, width, height) {
      if (sourceWidth !== source.width || sourceHeight !== source.height) {
        source = { width: sourceWidth, height: sourceHeight };
        Bind(0);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8UI, sourceWidth, sourceHeight, 0, gl.RED_INTEGER, gl.UNSIGNED_BYTE, null);
        target = { width: 0, height: 0 };
      }
      if (width !== target.width || height !== target.height) {
        target = { width, height };
        Bind(2);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16UI, width, 1, 0, gl.RGBA_INTEGER, gl.UNSIGNED_SHORT, Taps(sourceWidth, width));
        Bind(3);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16UI, height, 1, 0, gl.RGBA_INTEGER, gl.UNSIGNED_SHORT, Taps(sourceHeight, height));
        gl.viewport(0, 0, width, height);
        gl.uniform1i(heightAt, height);
      }
    },
    // Rows `first` to `first + count - 1` of `indices` (the whole screen).
    rows(indices, first, count) {
      if (count <= 0) return;
      Bind(0);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, first, source.width, count, gl.RED_INTEGER, gl.UNSIGNED_BYTE,
                       indices.subarray(first * source.width, (first + count) * source.width));
    },
    // The 256 colours, RGBA bytes.
    colours(bytes) {
      Bind(1);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8UI, 256, 1, 0, gl.RGBA_INTEGER, gl.UNSIGNED_BYTE, bytes);
      hasColours = true;
    },
    draw() {
      if (hasColours && source.width && target.width) gl.drawArrays(gl.TRIANGLES, 0, 3);
    },
    // The canvas's dots, RGBA, top row first, drawn again for the reading.
    read() {
      this.draw();
      const { width, height } = target, dots = new Uint8Array(4 * width * height), row = 4 * width;
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, dots);
      const flipped = new Uint8Array(dots.length);
      for (let y = 0; y < height; y += 1) flipped.set(dots.subarray((height - 1 - y) * row, (height - y) * row), y * row);
      return flipped;
    },
  };
}
