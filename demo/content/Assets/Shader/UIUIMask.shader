Shader "korvane/UI/UIMask"
{
  SubShader { Pass { } }
}
